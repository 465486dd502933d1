#pragma once

#include <QFont>

namespace ostrim::detail {

// The height of the title bar, which its parts fill.
inline constexpr int kTitleBarHeight = 36;

// The type of the title bar's parts: the type scale's family at a pixel size and weight of
// the bar's own, not one of the scale's text styles.
QFont titleBarFont(int pixelSize, QFont::Weight weight, qreal letterSpacing = 0);

} // namespace ostrim::detail
