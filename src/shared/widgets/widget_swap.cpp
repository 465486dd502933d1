#include "shared/widgets/widget_swap.h"

#include <QBoxLayout>
#include <QWidget>

#include "shared/widgets/focus_parking.h"

namespace ostrim::detail {

void swapShown(FocusParking& parking, QBoxLayout* layout, QWidget* shown, QWidget* next, int stretch)
{
    parking.park();
    if (shown) {
        shown->hide();
        layout->removeWidget(shown);
        shown->deleteLater();
    }
    layout->addWidget(next, stretch);
    // Shown now rather than when the layout gets to it, so that the focus can go to it.
    next->show();
    parking.replaced();
    parking.restore();
}

void retireWidget(QWidget*& widget)
{
    if (widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
        widget = nullptr;
    }
}

} // namespace ostrim::detail
