#pragma once

class QWidget;

namespace ostrim::detail {

// Where the keyboard focus goes when the control that has it goes away (hidden, removed or
// built anew: a row unblocked, a list filtered, a page rebuilt). The toolkit would hand it on
// to the next control of the window's Tab chain, wrapping around to the far side of the
// window (a page's close chip), and show a keyboard ring there even when the focus came by a
// click. Instead the focus goes to the nearest usable neighbour of the control that left,
// looked for in its closest surroundings first and never outside its region
// (core/router/focus_region.h): the control built again in its place (the same kind and
// name) when there is one, else the control nearest to where it stood. While the region has
// none (it is being rebuilt, a spinner shows), the focus waits on the region and goes on
// once a control shows there, unless the user moved it meanwhile. The successor shows the
// ring only if the control that left did.
//
// Installed for the whole application the first time a kit control asks for it.
void followFocusSuccession();

// Whether `w` has the keyboard focus and it came from keyboard navigation (Tab, Backtab, a
// shortcut, or handed on as such), as its focus ring shows.
bool hasKeyboardFocus(const QWidget* w);

// Gives the focus to `to` on behalf of the control that had it: with the ring when `ring`.
void handFocus(QWidget* to, bool ring);

// The last control before `region` in the window's Tab chain that takes the focus, outside
// the region (the toolkit orders only those); nullptr when there is none.
QWidget* lastTabStopBefore(QWidget* region);

// Orders the Tab stops of `region` (itself and the controls inside it) as the region holds
// them: a widget before its children, children in the order they were added. The toolkit
// puts a widget placed in a layout at the end of the window's Tab chain, so content that
// comes with its data, built after the controls that follow it on screen, would otherwise be
// reached last. For a region built from its layouts top to bottom, as it is seen.
void keepTabOrderAsBuilt(QWidget* region);

} // namespace ostrim::detail
