/*
 * Draws one notification toast and turns input on it into a dismissal or a tap. ToastCard wraps
 * the body on construction, so its height is known at once and ToastItem can take a fixed size
 * from it. The progress inherited from TransientToast drives two things: the opacity used in
 * painting here, and the slide offset, which this widget merely reports and whoever places it has
 * to add. What a tap leads to is left to the receiver of the signal.
 */
#include "features/notifications/presentation/toast_item.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/notifications/presentation/notification_look.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

constexpr qreal kPadX = 12;
constexpr qreal kPadY = 10;
constexpr qreal kStripe = 3;
constexpr qreal kBadge = 36;
constexpr qreal kBadgeIcon = 18;
constexpr qreal kBadgeGap = 10;
constexpr qreal kClose = 15;
constexpr qreal kCloseGap = 6;
constexpr qreal kTitleGap = 2;
constexpr int kBodyLines = 2;

QFont sized(TextStyle style, int pixels, QFont::Weight weight)
{
    QFont f = AppTypography::font(style);
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// 320 - 12 - 36 - 10 - 6 - 15 - 12 = 229 pixels, the room between the badge and the close glyph.
// Title and body share it, so the body keeps clear of the glyph's column as well.
qreal textWidth() { return ToastCard::kWidth - kPadX - kBadge - kBadgeGap - kCloseGap - kClose - kPadX; }

// The text in lines of `width`, at most `maxLines`; the last one shown ends in an ellipsis
// when text is left over.
QStringList wrap(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Prefers word boundaries but breaks inside a word too long for the line, such as a long link,
    // which would otherwise run over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On the last permitted line all the remaining text is taken, not just what the layout
        // would fit there, so that elidedText sees the surplus and adds the ellipsis; text that
        // fits comes back whole. With maxLines 2 this happens once one line is stored.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

ToastCard::ToastCard(const AppNotification& notification)
    : _notification(notification), _titleFont(sized(TextStyle::bodyMedium, 13, QFont::DemiBold)),
      _bodyFont(sized(TextStyle::bodySmall, 12, QFont::Normal))
{
    // Line breaks in a message would break the two-line limit.
    QString body = notification.body;
    body.replace(u'\n', u' ');
    // An empty body gives no lines, so height() counts the title alone.
    _bodyLines = body.isEmpty() ? QStringList{} : wrap(body, _bodyFont, textWidth(), kBodyLines);
}

QString ToastCard::shownTitle() const
{
    return QFontMetricsF(_titleFont).elidedText(_notification.title, Qt::ElideRight, textWidth());
}

int ToastCard::height() const
{
    // The badge sets the minimum. With a title 16 high and body lines of 15, two lines give 16 + 2
    // + 30 = 48 and a card of 68; without a body the text is 18, the badge's 36 wins and the card
    // is 56.
    const qreal text = QFontMetricsF(_titleFont).height() + kTitleGap + _bodyLines.size() * QFontMetricsF(_bodyFont).height();
    return int(std::ceil(kPadY + std::max(kBadge, text) + kPadY));
}

// Covers x 293 to 308 and y 10 to 25. Painting and the click test both use it, so the glyph and
// its target move together.
QRectF ToastCard::closeRect() const { return QRectF(kWidth - kPadX - kClose, kPadY, kClose, kClose); }

void ToastCard::paint(QPainter& p, const HalvoColors& c) const
{
    const NotificationLook look = toastLook(_notification.type);
    // Resolved from the colours passed in, so a new theme shows at the next paint without
    // rebuilding the card.
    const QColor accent = c.*look.color;
    paintToastCard(p, QRectF(0, 0, kWidth, height()), kRadius, kStripe, accent, c);

    const QRectF badge(kPadX, kPadY, kBadge, kBadge);
    QColor soft = accent;
    // Scales the accent's own alpha instead of replacing it: an accent at 0.8 gives a badge at
    // 0.12.
    soft.setAlphaF(0.15 * accent.alphaF());
    p.setPen(Qt::NoPen);
    p.setBrush(soft);
    p.drawEllipse(badge);
    QRectF icon(0, 0, kBadgeIcon, kBadgeIcon);
    icon.moveCenter(badge.center());
    Icons::paint(p, icon, look.glyph, accent);

    const qreal x = badge.right() + kBadgeGap;
    const QFontMetricsF titleMetrics(_titleFont);
    p.setFont(_titleFont);
    p.setPen(c.textPrimary);
    // drawText takes the baseline, not the top, hence the added ascent here and for the body
    // lines.
    p.drawText(QPointF(x, kPadY + titleMetrics.ascent()), shownTitle());
    const QFontMetricsF bodyMetrics(_bodyFont);
    p.setFont(_bodyFont);
    p.setPen(c.textSecondary);
    qreal y = kPadY + titleMetrics.height() + kTitleGap;
    for (const QString& line : _bodyLines) {
        p.drawText(QPointF(x, y + bodyMetrics.ascent()), line);
        y += bodyMetrics.height();
    }
    Icons::paint(p, closeRect(), QStringLiteral("close"), c.textMuted);
}

ToastItem::ToastItem(const AppNotification& notification, std::chrono::milliseconds lifetime, int animationMs,
                     QWidget* parent)
    : TransientToast(lifetime, animationMs, parent), _notification(notification), _card(notification)
{
    setObjectName(QStringLiteral("notificationToast"));
    repaintOnThemeChange(this);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(ToastCard::kWidth, _card.height());
    setAccessibleName(notification.title);
    setAccessibleDescription(notification.body);
    // Reached by Tab (it takes no focus when it appears); Space or Return opens it as a click
    // does, Escape or Delete closes it as its close button does.
    KeyboardList::markRow(this, {.role = QAccessible::PushButton, .activate = [this] { Q_EMIT tapped(); }});

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(0, 6);
    shadow->setBlurRadius(20);
    setGraphicsEffect(shadow);

    // Repaints for the fade; the slide needs a move, which the overlay makes on the same signal.
    connect(this, &TransientToast::progressChanged, this, qOverload<>(&QWidget::update));
    // Comes last, once the size, the effect and the repaint connection are in place.
    begin();
}

qreal ToastItem::slideOffset() const
{
    const qreal t = progress();
    // The full offset is 1.2 * 320 = 384, more than the card and the overlay's 16-pixel edge
    // together, so a hidden toast is clear of the corner. At half progress OutCubic gives 0.875,
    // which leaves 48 pixels; at 1 it leaves 0.
    return 1.2 * ToastCard::kWidth * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
}

qreal ToastItem::opacity() const { return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progress()); }

QSize ToastItem::sizeHint() const { return QSize(ToastCard::kWidth, _card.height()); }

void ToastItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the first drawing call, so the focus mark fades along with the card.
    p.setOpacity(opacity());
    const HalvoColors& c = HalvoColorsContext::colors(this);
    _card.paint(p, c);
    if (KeyboardList::showsFocusMark(this)) {
        paintFocusMark(p, QRectF(rect()), 8, focusMarkColor(c, c.surfaceRaised, c.background));
    }
}

void ToastItem::mousePressEvent(QMouseEvent* event)
{
    _pressed = event->button() == Qt::LeftButton;
    // Keeps the press from passing on to the widget under the toast.
    event->accept();
}

void ToastItem::mouseReleaseEvent(QMouseEvent* event)
{
    // Press and release must both be the left button, and the release must fall on the card;
    // dragging off it before letting go cancels the click.
    const bool click = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    if (!click) {
        return;
    }
    // A little room around the glyph, so the close button is not a 15-pixel target.
    if (_card.closeRect().adjusted(-4, -4, 4, 4).contains(event->position())) {
        dismiss();
    } else {
        Q_EMIT tapped();
    }
}

void ToastItem::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that the keypad's Delete works too; with Ctrl, Shift or Alt
    // held the key goes to the base class.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Delete)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ostrim::detail
