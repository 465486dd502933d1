#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QEvent;

namespace ostrim::detail {

// Items that form one stop of the Tab chain (a list of sections, the segments of a choice):
// Tab lands on the current item, the arrow keys move the focus to the item before or after
// it, Home and End to the first and the last. The item that gets the focus, by key or
// click, becomes the current one. The others keep click focus, so a click still focuses
// them, but Tab passes them by.
class RovingFocus : public QObject {
public:
    explicit RovingFocus(QObject* parent = nullptr);

    // The items in order; `current` is where Tab lands (the first one when out of range).
    void setItems(const QList<QWidget*>& items, int current);
    int current() const { return _current; }
    // Focuses an item as keyboard navigation does, so it shows its ring.
    void focusItem(int index);
    // Called after the focus moved to another item by key (the caller may scroll to it).
    void setOnMoved(std::function<void(int)> onMoved) { _onMoved = std::move(onMoved); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeCurrent(int index);

    QList<QPointer<QWidget>> _items;
    int _current = 0;
    std::function<void(int)> _onMoved;
};

} // namespace ostrim::detail
