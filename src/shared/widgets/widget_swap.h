#pragma once

class QBoxLayout;
class QWidget;

namespace ostrim::detail {

class FocusParking;

// Shows `next` in `layout` (with `stretch`) in place of `shown`, which is hidden at once and
// deleted later: it may be the sender of the click that brought the change. A keyboard focus
// inside `shown` goes through `parking`, whose view holds the layout, to `next`.
void swapShown(FocusParking& parking, QBoxLayout* layout, QWidget* shown, QWidget* next, int stretch = 0);

// Takes a widget out of view at once and deletes it on the next turn, as it may hold the
// control whose click led here; the pointer is cleared.
void retireWidget(QWidget*& widget);

} // namespace ostrim::detail
