/*
 * Draws the frame around every agent card and the outlined buttons inside it. Both take their
 * colour as a member pointer into the theme's colours and look it up at each paint, so a theme
 * change needs a repaint and no rebuilding. The shell only lays out and frames the one child it is
 * given. The button fixes its busy and enabled states in the constructor, so a different state
 * needs a new button.
 */
#include "features/agent/presentation/agent_card_shell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "core/theme/app_typography.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
constexpr qreal kRadius = 8;
constexpr int kPadding = 12;
constexpr int kButtonHeight = 28;
constexpr qreal kSpinner = 14;
} // namespace

AgentCardShell::AgentCardShell(QWidget* child, detail::ColorSlot accent, QWidget* parent)
    : QWidget(parent), _accent(accent)
{
    detail::repaintOnThemeChange(this);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    // The stripe is added to the left padding so that the content clears it: 15 px on the left, 12
    // on the right, 10 at the top and bottom.
    layout->setContentsMargins(kStripe + kPadding, kPadding - 2, kPadding, kPadding - 2);
    layout->addWidget(child);
}

void AgentCardShell::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    const QPainterPath shape = detail::roundedPath(outer, kRadius);
    // The whole rounded shape is filled with the accent first, then the surface covers all but the
    // leftmost 3 px. The clip keeps that second, square fill from spilling over the rounded
    // corners.
    p.fillPath(shape, c.*_accent);
    p.save();
    p.setClipPath(shape);
    const QRectF inner = outer.adjusted(kStripe, 0, 0, 0);
    p.fillRect(inner, c.surfaceRaised);
    p.restore();
    // The outline follows the inner box: straight where it meets the stripe, rounded on the right.
    QPainterPath outline;
    // Half a pixel inwards, so that the 1 px pen covers whole pixels instead of blurring over two.
    const QRectF box = inner.adjusted(0.5, 0.5, -0.5, -0.5);
    outline.moveTo(box.left(), box.top());
    outline.lineTo(box.right() - kRadius, box.top());
    // Qt counts angles counter-clockwise from three o'clock, so starting at 90 and sweeping -90
    // runs clockwise from the top to the right side. The path is left open, which leaves no line
    // along the stripe.
    outline.arcTo(QRectF(box.right() - 2 * kRadius, box.top(), 2 * kRadius, 2 * kRadius), 90, -90);
    outline.lineTo(box.right(), box.bottom() - kRadius);
    outline.arcTo(QRectF(box.right() - 2 * kRadius, box.bottom() - 2 * kRadius, 2 * kRadius, 2 * kRadius), 0, -90);
    outline.lineTo(box.left(), box.bottom());
    p.setPen(QPen(c.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

AgentActionButton::AgentActionButton(const QString& label, detail::ColorSlot color, bool busy, bool enabled,
                                     std::function<void()> onPress, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _label(label), _color(color), _busy(busy)
{
    // Escaped so that an ampersand in the label does not become a shortcut. Measuring and painting
    // use the plain _label instead.
    setText(detail::escapeMnemonic(label));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // A button without a handler is disabled too, and the click is connected only when the handler
    // exists, so an empty function is never called.
    const bool pressable = enabled && !busy && onPress;
    setEnabled(pressable);
    setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (pressable) {
        connect(this, &QAbstractButton::clicked, this, [onPress] { onPress(); });
    }
    if (busy) {
        _spin = startSpinAnimation(this);
    }
}

QSize AgentActionButton::sizeHint() const
{
    const qreal text = QFontMetricsF(AppTypography::font(TextStyle::labelLarge)).horizontalAdvance(_label);
    // Measured from the label even when busy, so the button keeps its width when the spinner takes
    // over. A text of 41.3 px gives 42 + 24 = 66, about 12 px on each side.
    return QSize(int(std::ceil(text)) + 24, kButtonHeight);
}

void AgentActionButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const QColor color = c.*_color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A busy button waits, it is not unavailable: only an idle disabled one is faded.
    if (!isEnabled() && !_busy) {
        p.setOpacity(0.45);
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(detail::withAlphaScaled(color, 0.6), 1));
    // The fill is stronger while pressed (0.16) than under the mouse (0.08). A disabled button
    // gets none, so it does not seem to react.
    p.setBrush(isEnabled() && (isDown() || underMouse()) ? QBrush(detail::withAlphaScaled(color, isDown() ? 0.16 : 0.08))
                                                         : Qt::NoBrush);
    p.drawRoundedRect(box, 6, 6);
    paintFocusMark(p, QRectF(rect()), 6);
    if (_busy) {
        // The arc's box is smaller by the 2 px pen, half of which falls outside on each side, so
        // the spinner measures 14 px in all.
        QRectF arc(0, 0, kSpinner - 2, kSpinner - 2);
        arc.moveCenter(QRectF(rect()).center());
        paintSpinnerArc(p, arc, color, 2, _spin);
        return;
    }
    p.setFont(AppTypography::font(TextStyle::labelLarge));
    p.setPen(color);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, _label);
}

} // namespace ostrim
