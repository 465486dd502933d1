/*
 * Paints rounded boxes and builds matching paths, taking an invalid colour to mean that the part
 * is left out.
 */
#include "shared/widgets/rounded_shapes.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

namespace ostrim::detail {

void paintRoundedBox(QPainter& p, const QRectF& area, const QColor& fill, const QColor& outline, qreal radius)
{
    // Pen, brush and render hint are put back at the end, so callers keep their painter state.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outline.isValid() ? QPen(outline, 1) : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(outline.isValid() ? area.adjusted(0.5, 0.5, -0.5, -0.5) : area, radius, radius);
    p.restore();
}

QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace ostrim::detail
