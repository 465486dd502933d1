/*
 * Lays out and paints the friends table: header, rows, section labels and the empty state.
 * tableColumns is the one source of column positions, used by TableHeader when painting and by
 * TableRow when resizing, so titles and cells line up at any width. A TableRow takes over the
 * cells and buttons it is given, and passes its hover state on to the buttons through setDimmed.
 * Colours are read from the theme during painting, so a theme change needs no rebuilt widgets.
 */
#include "features/friends/presentation/friends_rows.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/icons.h"
#include "shared/widgets/two_lines.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim::detail {

namespace {

constexpr int kEdge = 12;
constexpr int kAvatar = 22;

// The result is a pointer to a palette member; StatusCell applies it to the theme's colours while
// painting.
ColorSlot presenceSlot(int status)
{
    switch (status) {
    case 1: return &HalvoColors::statusOnline;
    case 2: return &HalvoColors::statusIdle;
    case 3: return &HalvoColors::statusDnd;
    default: return &HalvoColors::statusOffline;
    }
}

// Measures with the painter's current font, so callers must set the font before calling this.
void drawElided(QPainter& p, const QRectF& box, const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.drawText(box, align, QFontMetricsF(p.font()).elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

QFont tableCaptionFont()
{
    QFont f = scaledFont(TextStyle::labelSmall, 10, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

// The four fixed columns take 150 + 120 + 110 + 72 = 452 px and the edges 24. At a width of 800
// the person gets 324, the columns start at 12, 336, 486, 606 and 716, and the last ends at 788.
// Below 476 the person's width stays 0 and the fixed columns run past the right edge.
QList<QRect> tableColumns(int width, int height)
{
    const int fixed = kStatusColumn + kMutualColumn + kLastSeenColumn + kActionsColumn;
    const int person = std::max(0, width - 2 * kEdge - fixed);
    QList<QRect> columns;
    int x = kEdge;
    for (int w : {person, kStatusColumn, kMutualColumn, kLastSeenColumn, kActionsColumn}) {
        columns << QRect(x, 0, w, height);
        x += w;
    }
    return columns;
}

RowAction::RowAction(const QString& glyph, const QString& toolTip, bool danger, std::function<void()> onPressed,
                     QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _glyph(glyph), _tip(toolTip), _danger(danger)
{
    setFixedSize(kActionSize, kActionSize);
    // Keyboard users reach the button by Tab, while a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(detail::plainToolTip(toolTip));
    setAccessibleName(toolTip);
    // An empty callback is allowed and makes the click do nothing; without the test, calling it
    // would throw.
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) {
            onPressed();
        }
    });
}

// Called by the row for each button on enter and leave; a repaint is asked for only when the value
// changes.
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
    // With a 30 px button and an 18 px glyph the inset is 6 px on each side.
    const qreal inset = (kActionSize - kActionGlyph) / 2.0;
    Icons::paint(p, QRectF(inset, inset, kActionGlyph, kActionGlyph), _glyph, _danger ? c.danger : c.textSecondary);
    if (KeyboardList::showsFocusMark(this)) {
        // Undoes the dimming used for the glyph, so the focus mark is drawn at full strength.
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
    // Lets the pointer act on the cell as a whole, without the avatar taking mouse events.
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(_name);
}

void PersonCell::resizeEvent(QResizeEvent*)
{
    // In a 36 px row the avatar starts 7 px from the top. Only the 22 px size is centred; the size
    // hint decides how far the widget extends.
    _avatar->setGeometry(0, (height() - kAvatar) / 2, _avatar->sizeHint().width(), _avatar->sizeHint().height());
}

void PersonCell::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    const QFont nameFont = scaledFont(TextStyle::bodyMedium, 13, QFont::Medium);
    const QFont handleFont = scaledFont(TextStyle::bodySmall, 12, QFont::Normal);
    const qreal left = kAvatar + 10;
    // In a 200 px cell the text starts at 32 and the room is 160. A long name is cut at two thirds
    // of that, about 107 px, and the handle then starts near 147 with about 45 px left.
    const qreal room = std::max<qreal>(0, width() - left - 8);
    // The name gets what it needs, the handle what is left (at least a third of the room).
    const qreal nameWidth = std::min(QFontMetricsF(nameFont).horizontalAdvance(_name), room * 2 / 3);
    const qreal handleLeft = left + nameWidth + 8;
    p.setFont(nameFont);
    p.setPen(c.textPrimary);
    // One pixel more than measured keeps a fitting name from being elided.
    drawElided(p, QRectF(left, 0, nameWidth + 1, height()), _name);
    p.setFont(handleFont);
    p.setPen(c.textMuted);
    drawElided(p, QRectF(handleLeft, 0, std::max<qreal>(0, width() - handleLeft - 8), height()), _handle);
}

QString StatusCell::presenceLabel(int status)
{
    switch (status) {
    case 1: return QStringLiteral("Online");
    case 2: return QStringLiteral("Idle");
    case 3: return QStringLiteral("Do not disturb");
    default: return QStringLiteral("Offline");
    }
}

// A given status text replaces the presence label, but the code is still kept for the dot and the
// text colour.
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
    p.drawEllipse(QRectF(0, height() / 2.0 - 3, 6, 6));
    p.setFont(textFont());
    p.setPen(_status < 1 ? c.textMuted : c.textSecondary);
    drawElided(p, textBox(), _text);
}

// Shared by paintEvent and the tool tip check; if the two used different fonts, the tip could
// appear for text that fits.
QFont StatusCell::textFont() { return scaledFont(TextStyle::bodySmall, 12, QFont::Normal); }

// Leaves 14 px on the left for the dot and its gap, and 8 px on the right. A 142 px status cell
// has 120 px for text.
QRectF StatusCell::textBox() const { return QRectF(14, 0, std::max(0, width() - 22), height()); }

// The full text is offered as a tool tip according to whether it is wider than the box, measured
// at the moment of the event.
bool StatusCell::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        return answerElidedToolTip(this, event, _text, QFontMetricsF(textFont()).horizontalAdvance(_text) > textBox().width());
    }
    return QWidget::event(event);
}

// The row becomes the parent of the person and status cells, and so deletes them with itself. The
// order of _cells must match tableColumns, since resizeEvent pairs the two by index.
TableRow::TableRow(QWidget* person, QWidget* status, const QString& mutual, const QString& lastSeen,
                   QList<RowAction*> actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions))
{
    repaintOnThemeChange(this);
    setFixedHeight(kRowHeight);
    setAttribute(Qt::WA_Hover);
    auto cellText = [this](const QString& text) {
        return new ElidedLabel(text, TextStyle::bodySmall, &HalvoColors::textMuted, this);
    };
    _cells = {person, status, cellText(mutual), cellText(lastSeen)};
    for (QWidget* cell : _cells) {
        cell->setParent(this);
    }
    _actionBox = new QWidget(this);
    auto* row = new QHBoxLayout(_actionBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The stretch comes first and pushes the buttons to the right edge, under the right-aligned
    // title. Two buttons need 30 + 4 + 30 = 64 of the column's 72 px.
    row->addStretch(1);
    for (RowAction* action : _actions) {
        // Adding a button to this layout makes _actionBox its parent, whatever parent it was
        // created with.
        row->addWidget(action);
    }
    _cells << _actionBox;
}

// An index out of range yields a null pointer, which the cast passes on, so it gives an empty text
// just like a cell that is not an ElidedLabel.
QString TableRow::cellText(int column) const
{
    if (auto* label = qobject_cast<ElidedLabel*>(_cells.value(column))) {
        return label->text();
    }
    return {};
}

void TableRow::resizeEvent(QResizeEvent*)
{
    const QList<QRect> columns = tableColumns(width(), height());
    for (int i = 0; i < _cells.size(); ++i) {
        // Every cell but the last gives up 8 px on its right as a gap to the next, so the status
        // cell is 142 px wide. The actions keep their full width to stay flush with the edge.
        _cells[i]->setGeometry(columns[i].adjusted(0, 0, i == _cells.size() - 1 ? 0 : -8, 0));
    }
}

// Moving onto one of the row's own buttons does not count as leaving the row, so the hover fill
// and the bright glyphs stay while a button is aimed at.
void TableRow::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    for (RowAction* action : _actions) {
        action->setDimmed(false);
    }
    update();
    QWidget::enterEvent(event);
}

void TableRow::leaveEvent(QEvent* event)
{
    _hovered = false;
    for (RowAction* action : _actions) {
        action->setDimmed(true);
    }
    update();
    QWidget::leaveEvent(event);
}

void TableRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    if (_hovered) {
        p.fillRect(rect(), c.hoverOverlay);
    }
    // Drawn after the hover fill, so that the fill does not tint the rule.
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlphaScaled(c.border, 0.5));
    if (KeyboardList::showsFocusMark(this)) {
        // The box ends 1 px above the bottom, where the rule runs. The hover fill is passed along
        // so the mark's colour is chosen against what is really behind it.
        paintFocusMark(p, QRectF(rect()).adjusted(2, 1, -2, -1), 4,
                       focusMarkColor(c, _hovered ? c.hoverOverlay : QColor(Qt::transparent), c.background));
    }
}

TableHeader::TableHeader(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(26);
}

void TableHeader::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
    p.setFont(tableCaptionFont());
    p.setPen(c.textMuted);
    // One pixel less in height keeps the titles centred in the space above the bottom rule.
    const QList<QRect> columns = tableColumns(width(), height() - 1);
    // The titles are matched to the columns by index, so a change of order or number here must be
    // made in tableColumns and TableRow too.
    const QStringList titles{QStringLiteral("PERSON"), QStringLiteral("STATUS"), QStringLiteral("MUTUAL SERVERS"),
                             QStringLiteral("LAST SEEN"), QStringLiteral("ACTIONS")};
    for (int i = 0; i < titles.size(); ++i) {
        drawElided(p, columns[i], titles[i], i == titles.size() - 1 ? Qt::AlignRight | Qt::AlignVCenter
                                                                    : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QWidget(parent), _text(text)
{
    repaintOnThemeChange(this);
    setFixedHeight(28);
    setAccessibleName(text);
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(tableCaptionFont());
    p.setPen(HalvoColorsContext::colors(this).textMuted);
    // The left edge is the same 12 px as the person column's. Starting 8 px down leaves a 20 px
    // text area, which sets the label nearer to the rows below it than to those above.
    drawElided(p, QRectF(kEdge, 8, width() - 2 * kEdge, height() - 8), _text);
}

EmptyState::EmptyState(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    _title = new TextLabel(TextStyle::titleMedium, &HalvoColors::textPrimary, this);
    _subtitle = new TextLabel(TextStyle::bodyMedium, &HalvoColors::textMuted, this);
    _title->setAlignment(Qt::AlignHCenter);
    _subtitle->setAlignment(Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(_title, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(_subtitle, 0, Qt::AlignHCenter);
    // The lower stretch is twice the upper one, so the content sits above the middle.
    column->addStretch(2);
}

void EmptyState::set(const QString& icon, const QString& title, const QString& subtitle)
{
    // The glyph view is rebuilt only for a different icon; on the first call there is none yet,
    // and deleting a null pointer does nothing.
    if (!_icon || _icon->glyph() != icon) {
        delete _icon;
        _icon = new GlyphView(icon, 40, &HalvoColors::textMuted, QSize(48, 48), this);
        // Index 0 is the top stretch, so 1 puts the glyph above the spacing and the title.
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, _icon, 0, Qt::AlignHCenter);
    }
    _title->setText(title);
    _subtitle->setText(subtitle);
}

QString EmptyState::title() const { return _title->text(); }
QString EmptyState::subtitle() const { return _subtitle->text(); }

} // namespace ostrim::detail
