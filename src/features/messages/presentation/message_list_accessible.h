#pragma once

namespace ostrim::detail {

// The painted message list holds no widget per row; this lets a screen reader walk the rows
// on screen, each named by its author and text. Installed by the first list built.
void installMessageListAccessibility();

} // namespace ostrim::detail
