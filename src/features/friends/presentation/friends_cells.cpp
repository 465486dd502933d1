/*
 * Builds and paints the parts of a friend's row: an icon button, the person and the presence
 * status. Each widget takes its content at construction and looks its colours up in the current
 * theme on every paint, so a theme change needs only a repaint. Dimming comes from outside through
 * setDimmed and affects nothing but RowAction's painting. StatusCell measures and draws with the
 * same font and box, which keeps its tool tip in agreement with what is cut off on screen.
 */
#include "features/friends/presentation/friends_cells.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/friends/presentation/friends_table.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/two_lines.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim::detail {

namespace {

constexpr int kAvatar = 22;

// Gives a pointer to a colour member, not a colour, so the caller applies it to whichever palette
// is current when it paints.
ColorSlot presenceSlot(int status)
{
    switch (status) {
    case 1:
        return &HalvoColors::statusOnline;
    case 2:
        return &HalvoColors::statusIdle;
    case 3:
        return &HalvoColors::statusDnd;
    default:
        return &HalvoColors::statusOffline;
    }
}

} // namespace

RowAction::RowAction(const QString& glyph, const QString& toolTip, bool danger, std::function<void()> onPressed,
                     QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _glyph(glyph), _tip(toolTip), _danger(danger)
{
    setFixedSize(kActionSize, kActionSize);
    // Tab reaches the button but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(detail::plainToolTip(toolTip));
    setAccessibleName(toolTip);
    // The callback moves into the connection, which ends with the button. The test matters because
    // calling an empty std::function throws.
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) {
            onPressed();
        }
    });
}

void RowAction::setDimmed(bool dimmed)
{
    if (_dimmed != dimmed) {
        _dimmed = dimmed;
        update();
    }
}

void RowAction::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Away from the pointer the glyph steps back, but stays legible.
    p.setOpacity(_dimmed && !hasFocus() ? 0.75 : 1.0);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? c.pressedOverlay : c.hoverOverlay);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    // Half of the size difference on each side centres the glyph; dividing by 2.0 keeps a half
    // pixel when the difference is odd.
    const qreal inset = (kActionSize - kActionGlyph) / 2.0;
    Icons::paint(p, QRectF(inset, inset, kActionGlyph, kActionGlyph), _glyph, _danger ? c.danger : c.textSecondary);
    if (KeyboardList::showsFocusMark(this)) {
        // The glyph may have been drawn at 0.75, so full opacity is restored before the focus
        // mark.
        p.setOpacity(1.0);
        paintFocusMark(p, QRectF(rect()), 4, focusMarkColor(c, QColor(Qt::transparent), c.background));
    }
}

PersonCell::PersonCell(const QString& userId, const QString& username, const std::optional<QString>& displayName,
                       const std::optional<QString>& avatarUrl, int status, QWidget* parent)
    : QWidget(parent), _name(displayName.value_or(username)), _handle(QStringLiteral("@") + username)
{
    repaintOnThemeChange(this);
    _avatar = new UserAvatar(userId, _name, avatarUrl, kAvatar, static_cast<UserStatus>(std::clamp(status, 0, 3)), this);
    // Mouse events pass through the avatar to the cell below it.
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(_name);
}

void PersonCell::resizeEvent(QResizeEvent*)
{
    // The top offset centres the 22 px avatar size, while the widget's extent comes from its size
    // hint.
    _avatar->setGeometry(0, (height() - kAvatar) / 2, _avatar->sizeHint().width(), _avatar->sizeHint().height());
}

void PersonCell::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    const QFont nameFont = scaledFont(TextStyle::bodyMedium, 13, QFont::Medium);
    const QFont handleFont = scaledFont(TextStyle::bodySmall, 12, QFont::Normal);
    const qreal left = kAvatar + 10;
    // Text starts 10 px after the avatar and stops 8 px before the right edge; a cell narrower
    // than 40 px leaves no room rather than a negative width. At 200 px the room is 160, so a 50
    // px name puts the handle at 32 + 50 + 8 = 90.
    const qreal room = std::max<qreal>(0, width() - left - 8);
    // The name gets what it needs, the handle what is left (at least a third of the room).
    const qreal nameWidth = std::min(QFontMetricsF(nameFont).horizontalAdvance(_name), room * 2 / 3);
    const qreal handleLeft = left + nameWidth + 8;
    p.setFont(nameFont);
    p.setPen(c.textPrimary);
    // The extra pixel gives the elision some slack, so a name that just fits is not shortened.
    drawElided(p, QRectF(left, 0, nameWidth + 1, height()), _name);
    p.setFont(handleFont);
    p.setPen(c.textMuted);
    drawElided(p, QRectF(handleLeft, 0, std::max<qreal>(0, width() - handleLeft - 8), height()), _handle);
}

QString StatusCell::presenceLabel(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral("Online");
    case 2:
        return QStringLiteral("Idle");
    case 3:
        return QStringLiteral("Do not disturb");
    default:
        return QStringLiteral("Offline");
    }
}

// The presence label stands in only when the text is absent. An empty string would be shown as it
// is, but FriendInfo::fromJson already turns blank texts into absent ones.
StatusCell::StatusCell(int status, const std::optional<QString>& statusText, QWidget* parent)
    : QWidget(parent), _status(status), _text(statusText.value_or(presenceLabel(status)))
{
    repaintOnThemeChange(this);
    setAccessibleName(_text);
}

void StatusCell::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.*presenceSlot(_status));
    // The dot is 6 px across and centred on the cell's height; textBox starts at 14, which leaves
    // 8 px between dot and text.
    p.drawEllipse(QRectF(0, height() / 2.0 - 3, 6, 6));
    p.setFont(textFont());
    p.setPen(_status < 1 ? c.textMuted : c.textSecondary);
    drawElided(p, textBox(), _text);
}

QFont StatusCell::textFont() { return scaledFont(TextStyle::bodySmall, 12, QFont::Normal); }

QRectF StatusCell::textBox() const { return QRectF(14, 0, std::max(0, width() - 22), height()); }

// Handles the tool tip event itself, comparing the full text's width with the box it is drawn in;
// other events keep the default handling.
bool StatusCell::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        return answerElidedToolTip(this, event, _text,
                                   QFontMetricsF(textFont()).horizontalAdvance(_text) > textBox().width());
    }
    return QWidget::event(event);
}

} // namespace ostrim::detail
