/*
 * Draws the switch in a fixed area from the base's on progress and hover level. The same progress
 * moves the knob and blends the colours, so position and colour stay in step during the animation.
 */
#include "shared/widgets/desktop_toggle.h"

#include <QPainter>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"

namespace ostrim {

namespace {
constexpr QSize kArea(36, 28);
constexpr QRectF kTrack(2, 5, 32, 18);
constexpr qreal kKnob = 14;
constexpr qreal kInset = 2;
} // namespace

DesktopToggle::DesktopToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : ToggleButton(value, std::move(onChanged), parent)
{
    setFixedSize(kArea);
}

QSize DesktopToggle::sizeHint() const { return kArea; }

qreal DesktopToggle::knobX() const
{
    // With the track from x 2 to 34, the knob's left edge runs from 4 to 34 - 2 - 14 = 18, and
    // stands at 11 halfway.
    const qreal off = kTrack.left() + kInset;
    const qreal on = kTrack.right() - kInset - kKnob;
    return off + (on - off) * onProgress();
}

void DesktopToggle::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const qreal on = onProgress();
    const qreal hover = hoverLevel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = kTrack.height() / 2;
    if (showsFocusRing()) {
        detail::paintFocusRing(p, kTrack, radius, detail::focusMarkColor(c));
    }
    // Hover is mixed into both end colours first, so it shows in either state and midway between
    // them.
    const QColor offTrack = detail::mix(c.surfaceHigh, c.hoverOverlay, hover);
    const QColor onTrack = detail::mix(c.accent, c.accentHover, hover);
    p.setPen(Qt::NoPen);
    p.setBrush(detail::mix(offTrack, onTrack, on));
    p.drawRoundedRect(kTrack, radius, radius);
    if (on < 1) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(detail::withAlphaScaled(c.border, 1 - on), 1));
        p.drawRoundedRect(kTrack.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    if (showsFocusRing()) {
        // Painted after the track but before the knob, which therefore stays on top.
        detail::paintFocusGap(p, kTrack, radius, c.surface);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(detail::mix(c.textMuted, c.onAccent, on));
    p.drawEllipse(QRectF(knobX(), kTrack.top() + kInset, kKnob, kKnob));
}

} // namespace ostrim
