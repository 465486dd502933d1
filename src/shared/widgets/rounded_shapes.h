#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace ostrim::detail {

// A rounded box filling `area`: the fill (none when invalid) and, when valid, a 1 px outline
// set half a pixel in so the hairline lands on whole pixels.
void paintRoundedBox(QPainter& p, const QRectF& area, const QColor& fill, const QColor& outline, qreal radius);

// A rounded-rectangle path, for clipping the parts of a rounded box.
QPainterPath roundedPath(const QRectF& rect, qreal radius);

} // namespace ostrim::detail
