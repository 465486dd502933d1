/*
 * Pairs an integer-step slider with a painted value label and leaves the real value to the caller.
 * Mouse and key input moves KitSlider's position, which raises actionTriggered; DesktopSlider then
 * converts the step to a value and offers it through onChanged. The thumb afterwards returns to
 * the step of the stored value, so a move lasts only if the caller answers with setValue().
 * stepFor() and valueFor() convert between the two scales, and both depend on the slider's range
 * being set first.
 */
#include "shared/widgets/desktop_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/tabular_text.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
constexpr int kHeight = 28;
constexpr int kLabelGap = 8;
constexpr int kLabelWidth = 40;
constexpr qreal kTrack = 4;
constexpr qreal kThumb = 6;
constexpr qreal kHalo = 10;
constexpr qreal kTick = 1;
// Steps of a slider without divisions: fine enough to look continuous.
constexpr int kContinuousSteps = 1000;
// Set at paint time: a style sheet above the control cannot change it.
QFont textFont() { return AppTypography::font(TextStyle::bodySmall); }
} // namespace

namespace detail {

KitSlider::KitSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    installKitAccessibility();
    _keyboardFocus = new KeyboardFocus(this);
    detail::repaintOnThemeChange(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void KitSlider::setShowsTicks(bool ticks)
{
    _ticks = ticks;
    update();
}

qreal KitSlider::xForStep(int step) const
{
    // The ends are inset by the halo's radius, so the pressed halo is not cut off. At width 160
    // with steps 0 to 10, step 5 lies at 10 + 140 * 0.5 = 80.
    const qreal left = kHalo;
    const qreal right = width() - kHalo;
    const int span = maximum() - minimum();
    const qreal t = span > 0 ? qreal(step - minimum()) / span : 0;
    return left + (right - left) * std::clamp(t, 0.0, 1.0);
}

// The inverse of xForStep(), rounded to the nearest step: with the same sizes, x 85 gives 75 / 140
// * 10 = 5.36, so step 5. An x outside the track clamps to an end, and a widget too narrow for a
// track gives the minimum.
int KitSlider::stepAt(qreal x) const
{
    const qreal left = kHalo;
    const qreal right = width() - kHalo;
    const qreal t = right > left ? std::clamp((x - left) / (right - left), 0.0, 1.0) : 0;
    return minimum() + int(std::lround(t * (maximum() - minimum())));
}

void KitSlider::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cy = height() / 2.0;
    const qreal x = xForStep(sliderPosition());
    // The track's round ends reach past the thumb's end positions, so end ticks sit inside.
    const QRectF track(kHalo - kTrack / 2, cy - kTrack / 2, width() - 2 * kHalo + kTrack, kTrack);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceHigh);
    p.drawRoundedRect(track, kTrack / 2, kTrack / 2);
    p.setBrush(c.accent);
    // Filled up to the thumb's centre; the thumb, drawn last, covers the fill's end.
    p.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), kTrack), kTrack / 2, kTrack / 2);
    if (_ticks) {
        for (int step = minimum(); step <= maximum(); ++step) {
            const qreal tx = xForStep(step);
            // Ticks up to the thumb lie on the accent fill and need the colour that contrasts with
            // it.
            p.setBrush(tx <= x ? c.onAccent : c.border);
            p.drawEllipse(QPointF(tx, cy), kTick, kTick);
        }
    }
    if (isSliderDown()) {
        p.setBrush(c.accentSoft);
        p.drawEllipse(QPointF(x, cy), kHalo, kHalo);
    }
    if (_keyboardFocus->shown()) {
        p.setBrush(focusMarkColor(c));
        // A disc 2 px larger than the thumb, drawn before it, so only a ring stays visible.
        p.drawEllipse(QPointF(x, cy), kThumb + 2, kThumb + 2);
    }
    p.setBrush(c.textPrimary);
    p.drawEllipse(QPointF(x, cy), kThumb, kThumb);
}

void KitSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Set before the position, so that Qt treats the change as part of a drag.
    setSliderDown(true);
    setSliderPosition(stepAt(event->position().x()));
    // A press on the current step changes no position, yet the halo still has to appear.
    update();
}

void KitSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    // Moves within one step leave the position unchanged, so they raise no action.
    setSliderPosition(stepAt(event->position().x()));
}

void KitSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderDown(false);
    update();
}

} // namespace detail

DesktopSlider::DesktopSlider(double value, double min, double max, std::optional<int> divisions,
                             std::function<void(double)> onChanged, double width,
                             std::function<QString(double)> labelBuilder, QWidget* parent)
    : QWidget(parent), _value(value), _min(min), _max(max), _divisions(divisions), _onChanged(std::move(onChanged)),
      _width(width), _labelBuilder(std::move(labelBuilder)), _slider(new detail::KitSlider(this))
{
    detail::repaintOnThemeChange(this);
    // Fewer than one division counts as none. This must precede the range, or 0 would leave a
    // slider with a single position.
    if (_divisions && *_divisions < 1) {
        _divisions.reset();
    }
    const int steps = _divisions ? *_divisions : kContinuousSteps;
    // Has to come before the first stepFor(), which scales by the slider's maximum.
    _slider->setRange(0, steps);
    // With divisions a key press moves one step; without them it moves 100 of the 1000 steps, a
    // tenth of the range.
    _slider->setSingleStep(_divisions ? 1 : steps / 10);
    _slider->setPageStep(_divisions ? 1 : steps / 10);
    _slider->setShowsTicks(_divisions.has_value());
    _slider->setValue(stepFor(_value));
    _slider->setGeometry(0, 0, int(std::lround(_width)), kHeight);
    setFixedSize(sizeHint());
    // actionTriggered is raised by user input but not by QSlider::setValue(), so setValue() below
    // does not call onChanged.
    connect(_slider, &QAbstractSlider::actionTriggered, this, [this] { onAction(); });
}

QSize DesktopSlider::sizeHint() const { return QSize(int(std::lround(_width)) + kLabelGap + kLabelWidth, kHeight); }

void DesktopSlider::setValue(double value)
{
    // Stored unclamped for the label; only the thumb's step is limited to the range.
    _value = value;
    _slider->setValue(stepFor(value));
    update();
}

int DesktopSlider::stepFor(double value) const
{
    // Covers an empty or reversed range before the division. Written as a negation, it also
    // catches a NaN bound.
    if (!(_max > _min)) {
        return 0;
    }
    const double t = std::clamp((value - _min) / (_max - _min), 0.0, 1.0);
    // For 0 to 1 in 4 divisions, 0.26 gives 1.04 and so step 1, which valueFor() turns back into
    // 0.25.
    return int(std::lround(t * _slider->maximum()));
}

double DesktopSlider::valueFor(int step) const
{
    if (_slider->maximum() <= 0) {
        return _min;
    }
    return _min + (_max - _min) * double(step) / _slider->maximum();
}

void DesktopSlider::onAction()
{
    // The slider proposes a position; the caller decides. The thumb goes back to the value
    // the caller holds, which is the new one when it stored it from onChanged.
    propose(_slider->sliderPosition());
    // During this signal the position has moved but the slider's value has not. Qt copies the
    // position into the value afterwards, so putting it back here keeps a refused move from taking
    // hold.
    _slider->setSliderPosition(stepFor(_value));
}

// Only offers the value; the thumb and label wait for the caller's setValue().
void DesktopSlider::moveTo(double value) { propose(stepFor(value)); }

void DesktopSlider::propose(int step)
{
    // Compares steps, not values: a stored 0.26 on step 1 is not reported as 0.25 when the thumb
    // is set to step 1 again.
    if (step != stepFor(_value) && _onChanged) {
        _onChanged(valueFor(step));
    }
}

QString DesktopSlider::labelFor(double value) const
{
    if (_labelBuilder) {
        return _labelBuilder(value);
    }
    // A range within 0 to 1 is shown as a percentage, so 0.256 reads 26%. Other ranges show the
    // nearest whole number, so 17.5 reads 18.
    if (_min >= 0 && _max <= 1) {
        return QStringLiteral("%1%").arg(std::lround(value * 100));
    }
    return QString::number(std::lround(value));
}

void DesktopSlider::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setFont(textFont());
    p.setPen(c.textSecondary);
    // The rightmost 40 px; the slider is a child widget and paints itself.
    const QRectF label(width() - kLabelWidth, 0, kLabelWidth, height());
    detail::drawTabularText(p, label, Qt::AlignRight | Qt::AlignVCenter, labelText());
}

} // namespace ostrim
