/*
 * Maps a real range onto the integer positions of a QSlider and draws the result itself. Mouse
 * input becomes a position through positionAt, and painting turns the position back into pixels
 * through xFor, so the two must stay inverse. A changed position repaints and is reported as a
 * real value, unless it was set quietly.
 */
#include "features/voice/presentation/thin_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {
// Also the margin at both ends of the track, so the halo is not cut off at the extremes.
constexpr qreal kHalo = 10;
constexpr qreal kThumb = 6;
constexpr qreal kTrack = 3;
} // namespace

ThinSlider::ThinSlider(double min, double max, double value, std::function<void(double)> onChanged, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), _min(min), _max(max), _onChanged(std::move(onChanged))
{
    repaintOnThemeChange(this);
    setRange(0, kSteps);
    setFixedHeight(24);
    setCursor(Qt::PointingHandCursor);
    setRealValue(value);
    connect(this, &QSlider::valueChanged, this, [this] {
        update();
        if (!_quiet && _onChanged) {
            _onChanged(realValue());
        }
    });
}

// From 0.5 to 1.0, position 500 of 1000 gives 0.75.
double ThinSlider::realValue() const { return _min + (_max - _min) * value() / double(kSteps); }

void ThinSlider::setRealValue(double v)
{
    // std::clamp would pass NaN through, and rounding that gives no defined position, so NaN
    // becomes the minimum.
    const double clamped = std::isnan(v) ? _min : std::clamp(v, _min, _max);
    // setValue emits valueChanged before it returns, so the flag needs to cover just this call;
    // the repaint still happens.
    _quiet = true;
    setValue(int(std::lround((clamped - _min) / (_max - _min) * kSteps)));
    _quiet = false;
}

void ThinSlider::moveTo(double v)
{
    const double clamped = std::clamp(v, _min, _max);
    setValue(int(std::lround((clamped - _min) / (_max - _min) * kSteps)));
}

qreal ThinSlider::xFor(int position) const
{
    return kHalo + (width() - 2 * kHalo) * position / qreal(kSteps);
}

int ThinSlider::positionAt(qreal x) const
{
    // Keeps the divisor at 1 or more when the widget is no wider than its margins. At width 120
    // the span is 100, so x = 60 gives position 500.
    const qreal span = std::max<qreal>(1, width() - 2 * kHalo);
    return int(std::lround(std::clamp((x - kHalo) / span, 0.0, 1.0) * kSteps));
}

void ThinSlider::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cy = height() / 2.0;
    const qreal x = xFor(value());
    p.setPen(Qt::NoPen);
    p.setBrush(c.border);
    p.drawRoundedRect(QRectF(kHalo, cy - kTrack / 2, width() - 2 * kHalo, kTrack), kTrack / 2, kTrack / 2);
    p.setBrush(c.accent);
    p.drawRoundedRect(QRectF(kHalo, cy - kTrack / 2, x - kHalo, kTrack), kTrack / 2, kTrack / 2);
    if (isSliderDown()) {
        p.setBrush(withAlphaScaled(c.accent, 0.2));
        p.drawEllipse(QPointF(x, cy), kHalo, kHalo);
    }
    p.setBrush(c.accent);
    p.drawEllipse(QPointF(x, cy), kThumb, kThumb);
}

void ThinSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setSliderDown(true);
    setValue(positionAt(event->position().x()));
}

void ThinSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (isSliderDown()) {
        setValue(positionAt(event->position().x()));
    }
}

void ThinSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (isSliderDown()) {
        setValue(positionAt(event->position().x()));
        setSliderDown(false);
        // Letting go without a change of value emits no valueChanged, so the halo would stay
        // without this repaint.
        update();
    }
}

} // namespace ostrim::detail
