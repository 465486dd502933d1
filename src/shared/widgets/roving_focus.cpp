#include "shared/widgets/roving_focus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace ostrim::detail {

// Moves keyboard focus among a set of widgets from an event filter installed on them. Focus
// policies carry the state: the current item has StrongFocus and the others ClickFocus. Keys go
// through focusItem, while focus that arrives by click or Tab is picked up from FocusIn, and both
// end in makeCurrent.
RovingFocus::RovingFocus(QObject* parent) : QObject(parent) {}

void RovingFocus::setItems(const QList<QWidget*>& items, int current)
{
    // The filter comes off the old items first, so a widget dropped from the list no longer steers
    // the focus. Items deleted in the meantime read as null and are skipped.
    for (const QPointer<QWidget>& old : _items) {
        if (old) {
            old->removeEventFilter(this);
        }
    }
    _items.clear();
    for (QWidget* item : items) {
        _items << item;
        item->installEventFilter(this);
    }
    makeCurrent(current >= 0 && current < _items.size() ? current : 0);
}

void RovingFocus::makeCurrent(int index)
{
    _current = index;
    for (int i = 0; i < _items.size(); ++i) {
        if (_items.at(i)) {
            _items.at(i)->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
}

void RovingFocus::focusItem(int index)
{
    if (index < 0 || index >= _items.size() || !_items.at(index)) {
        return;
    }
    // Done before setFocus because FocusIn may come later, as for an item not yet visible.
    makeCurrent(index);
    // As Tab would: the ring shows.
    _items.at(index)->setFocus(Qt::TabFocusReason);
}

bool RovingFocus::eventFilter(QObject* watched, QEvent* event)
{
    const int index = _items.indexOf(qobject_cast<QWidget*>(watched));
    if (index < 0) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        makeCurrent(index);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry KeypadModifier, so it is ignored. With Shift, Ctrl or another
        // modifier the key is left to the item.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return QObject::eventFilter(watched, event);
        }
        int next = -1;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: next = std::max(0, index - 1); break;
        case Qt::Key_Down:
        case Qt::Key_Right: next = std::min(int(_items.size()) - 1, index + 1); break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = int(_items.size()) - 1; break;
        default: break;
        }
        if (next >= 0) {
            // At either end the index is clamped: with three items, Down on index 2 gives 2 again.
            // The key is still consumed, but nothing moves and _onMoved is not called.
            if (next != index) {
                focusItem(next);
                if (_onMoved) {
                    _onMoved(next);
                }
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ostrim::detail
