#pragma once

class QWidget;

namespace ostrim {

// A part of the window that keeps the keyboard focus to itself when the focused control in
// it goes away (a page of a navigator, a dialog, a pane, the content of a page): the focus
// moves on to a neighbour inside it, never across to another part. A region that goes away
// as a whole leaves the focus to whoever shows the next one.
void markFocusRegion(QWidget* region);
bool isFocusRegion(const QWidget* w);

} // namespace ostrim
