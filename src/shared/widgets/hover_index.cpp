/*
 * Turns the mouse moves and leaves of one widget into a current item number, by filtering that
 * widget's events and passing each result through one setter that drops repeats.
 */
#include "shared/widgets/hover_index.h"

#include <utility>

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ostrim::detail {

HoverIndex::HoverIndex(QWidget* area, std::function<int(QPoint)> indexAt, std::function<QRect(int)> rectOf)
    : QObject(area), _area(area), _indexAt(std::move(indexAt)), _rectOf(std::move(rectOf))
{
    area->setMouseTracking(true);
    area->installEventFilter(this);
}

bool HoverIndex::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _area) {
        if (event->type() == QEvent::MouseMove) {
            set(_indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        } else if (event->type() == QEvent::Leave) {
            set(-1);
        }
    }
    return QObject::eventFilter(watched, event);
}

void HoverIndex::set(int index)
{
    if (index == _index) {
        return;
    }
    // The new index is stored before the repaints are asked for and before the callback runs, so
    // code run from there already reads the new item through index().
    const int left = std::exchange(_index, index);
    if (left >= 0) {
        _area->update(_rectOf(left));
    }
    if (index >= 0) {
        _area->update(_rectOf(index));
    }
    if (_onChanged) {
        _onChanged(index);
    }
}

} // namespace ostrim::detail
