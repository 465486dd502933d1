#pragma once

namespace ostrim {
class MessageListView;
}

namespace ostrim::detail {

// The painted message list holds no widget per row; this lets a screen reader walk the rows
// on screen, each named by its author and text. Installed by the first list built.
void installMessageListAccessibility();

// Tells a screen reader that the list's current row (the keyboard's) has the focus.
void announceCurrentRow(MessageListView* view);

} // namespace ostrim::detail
