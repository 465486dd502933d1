#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QPoint>
#include <QRect>

class QEvent;
class QWidget;

namespace ostrim::detail {

// Which of the items a widget paints the pointer is over (-1 while none), kept from the
// widget's mouse moves and cleared when the pointer leaves it. A change repaints only the
// item left and the item entered. It turns on the widget's mouse tracking.
class HoverIndex : public QObject {
public:
    // `indexAt` names the item at a point of `area` (-1 for none); `rectOf` is where an item
    // is painted, in `area`'s coordinates.
    HoverIndex(QWidget* area, std::function<int(QPoint)> indexAt, std::function<QRect(int)> rectOf);

    int index() const { return _index; }
    // Forgets the item without repainting it: for when the items are replaced and the owner
    // repaints them all.
    void reset() { _index = -1; }
    // Runs after each change with the item now under the pointer.
    void setOnChanged(std::function<void(int)> onChanged) { _onChanged = std::move(onChanged); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set(int index);

    QWidget* _area;
    std::function<int(QPoint)> _indexAt;
    std::function<QRect(int)> _rectOf;
    std::function<void(int)> _onChanged;
    int _index = -1;
};

} // namespace ostrim::detail
