/*
 * Turns a three-quarter arc from a looping animation whose value is the angle in degrees. A value
 * change asks the owning widget to repaint, and painting reads the angle back from the animation,
 * so the angle is kept in one place. The free functions lend this to other widgets, while
 * ProgressSpinner builds its animation unstarted and lets its show and hide events run it.
 */
#include "shared/widgets/progress_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
QVariantAnimation* spinAnimation(QWidget* owner)
{
    auto* spin = new QVariantAnimation(owner);
    spin->setStartValue(0.0);
    spin->setEndValue(360.0);
    spin->setDuration(1000);
    spin->setLoopCount(-1);
    // With `owner` as context, the connection ends when the widget goes.
    QObject::connect(spin, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return spin;
}
} // namespace

QVariantAnimation* startSpinAnimation(QWidget* owner)
{
    QVariantAnimation* spin = spinAnimation(owner);
    spin->start();
    return spin;
}

void paintSpinnerArc(QPainter& p, const QRectF& box, const QColor& color, qreal stroke, const QVariantAnimation* spin)
{
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, counter-clockwise when positive. The minus turns
    // the arc clockwise: 90 degrees gives a start of -1440. Without an animation the arc stands at
    // 0.
    p.drawArc(box, -int((spin ? spin->currentValue().toReal() : 0) * 16), 270 * 16);
}

ProgressSpinner::ProgressSpinner(int size, qreal stroke, detail::ColorSlot color, QWidget* parent)
    : QWidget(parent), _size(size), _stroke(stroke), _color(color ? color : &HalvoColors::accent),
      _spin(spinAnimation(this))
{
    setFixedSize(size, size);
    detail::repaintOnThemeChange(this);
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    _spin->start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    _spin->stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the arc, so a stroke of 3 needs 1.5 of room on each side or the
    // widget's edge would cut it.
    const qreal inset = _stroke / 2;
    paintSpinnerArc(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), HalvoColorsContext::colors(this).*_color,
                    _stroke, _spin);
}

} // namespace ostrim
