#include "shared/widgets/progress_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_style.h"

namespace ostrim {

ProgressSpinner::ProgressSpinner(int size, qreal stroke, detail::ColorSlot color, QWidget* parent)
    : QWidget(parent), _size(size), _stroke(stroke), _color(color ? color : &HalvoColors::accent),
      _spin(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    detail::repaintOnThemeChange(this);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(1000);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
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
    QPen pen(HalvoColorsContext::colors(this).*_color, _stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal inset = _stroke / 2;
    const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.drawArc(arc, -int(_spin->currentValue().toReal() * 16), 270 * 16);
}

} // namespace ostrim
