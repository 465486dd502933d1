/*
 * Looks its palette slots up at every paint instead of keeping colours, so after a theme change a
 * repaint is enough.
 */
#include "shared/widgets/rounded_box.h"

#include <QPainter>

#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

RoundedBox::RoundedBox(ColorSlot fill, ColorSlot outline, qreal radius, QWidget* parent)
    : QWidget(parent), _fill(fill), _outline(outline), _radius(radius)
{
    repaintOnThemeChange(this);
}

void RoundedBox::setFillOpacity(qreal opacity)
{
    _fillOpacity = opacity;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QColor fill;
    if (_fill) {
        fill = c.*_fill;
        // Scales the slot's own alpha: 0.5 at an opacity of 0.5 gives 0.25. With no fill slot the
        // colour stays invalid, which paintRoundedBox takes as no fill.
        fill.setAlphaF(fill.alphaF() * _fillOpacity);
    }
    QPainter p(this);
    paintRoundedBox(p, QRectF(rect()), fill, _outline ? c.*_outline : QColor(), _radius);
}

} // namespace ostrim::detail
