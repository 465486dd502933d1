#pragma once

#include <QRectF>
#include <QString>
#include <Qt>

class QFont;
class QPainter;

namespace ostrim::detail {

// Text with equal-width digits (each digit in a cell as wide as the widest digit), for
// value labels whose width must not jitter while the value changes.
void drawTabularText(QPainter& p, const QRectF& rect, Qt::Alignment align, const QString& text);
qreal tabularTextWidth(const QFont& font, const QString& text);

} // namespace ostrim::detail
