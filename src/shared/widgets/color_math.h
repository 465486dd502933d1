#pragma once

#include <QColor>

namespace ostrim::detail {

// The colour `t` of the way (0 to 1) from `from` to `to`, alpha included.
QColor mix(const QColor& from, const QColor& to, qreal t);
QColor withAlphaScaled(QColor c, qreal factor);

// The contrast ratio of two opaque colours by their relative luminance: 1 for equal colours,
// 21 for black on white; a mark that is not text needs 3 to be made out.
double contrastRatio(const QColor& a, const QColor& b);

} // namespace ostrim::detail
