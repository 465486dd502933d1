/*
 * Builds small container widgets around a layout. Each comes back without a parent, so the caller
 * must place it in a layout or own it; the items passed in become children of the container.
 */
#include "shared/widgets/box_layouts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "shared/widgets/progress_spinner.h"

namespace ostrim {

QWidget* hbox(const QList<QWidget*>& items, int spacing, bool stretchLast)
{
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        // The alignment keeps an item at its own height instead of stretching it to the row's.
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    if (stretchLast) {
        // Takes the spare width, so the items stay packed at the start.
        layout->addStretch(1);
    }
    return w;
}

QWidget* vbox(const QList<QWidget*>& items, int spacing)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        layout->addWidget(item);
    }
    return w;
}

QWidget* paddedSpinner(int margin)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(new ProgressSpinner(28, 3), 0, Qt::AlignCenter);
    return w;
}

} // namespace ostrim
