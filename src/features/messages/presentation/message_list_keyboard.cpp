/*
 * Turns keys and focus changes into a current row and a current part of it, and has the actions
 * carry out what is pressed. The row is held by message id and the part by its place among the
 * row's items, with -1 for the row itself. Moving either one scrolls the row into view, repaints
 * and tells the announcer, in that order. Row 0 is the newest, so going up the screen raises the
 * index. The flag for keyboard focus decides whether the mark shows; a mouse press or mouse focus
 * clears it.
 */
#include "features/messages/presentation/message_list_keyboard.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

#include "features/messages/presentation/message_list_accessible.h"
#include "features/messages/presentation/message_list_actions.h"
#include "features/messages/presentation/message_list_cards.h"
#include "features/messages/presentation/message_list_rows.h"
#include "features/messages/presentation/message_list_scrolling.h"
#include "features/messages/presentation/message_list_view.h"
#include "shared/widgets/keyboard_focus.h"

namespace ostrim::detail {

MessageListKeyboard::MessageListKeyboard(const MessageListRows& rows, const MessageListScroll& scroll,
                                         const MessageListCards& cards, MessageRowActions& actions,
                                         MessageListAnnouncer& announcer, MessageListView& view)
    : _rows(rows), _scroll(scroll), _cards(cards), _actions(actions), _announcer(announcer), _view(view)
{ }

// Looked up anew each time, because indexes shift: when two messages come in at the newest end,
// row 3 becomes row 5 and its id still finds it. The result is negative when no row is current.
int MessageListKeyboard::currentRow() const { return _rows.indexOf(_currentId); }

bool MessageListKeyboard::showsMark() const { return _view.hasFocus() && _keyboardFocus; }

bool MessageListKeyboard::keyPress(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && !_view.selectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(_view.selectedText());
        return true;
    }
    // Keys of the number pad carry a modifier of their own; without it they count as the plain
    // arrows and Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && mods == Qt::NoModifier)
        || (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        openCurrentMenu();
        return true;
    }
    // The keys for parts come first and need a current row. What they do not use falls through to
    // the row keys below, and from there back to the caller as not handled.
    if (mods == Qt::NoModifier && currentRow() >= 0) {
        const int items = int(itemsOf(currentRow()).size());
        switch (event->key()) {
        case Qt::Key_Right:
            // With three items the part runs from -1 to 2. At either end the arrow is still taken,
            // though nothing moves.
            if (_currentItem + 1 < items) {
                _keyboardFocus = true;
                setCurrentItem(_currentItem + 1);
            }
            return true;
        case Qt::Key_Left:
            if (_currentItem >= 0) {
                _keyboardFocus = true;
                setCurrentItem(_currentItem - 1);
            }
            return true;
        case Qt::Key_Escape:
            if (_currentItem >= 0) {
                setCurrentItem(-1);
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A key held down presses once: its repeats are not taken as further presses.
            if (_currentItem >= 0 && !event->isAutoRepeat()) {
                pressItem(currentRow(), _currentItem);
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (mods == Qt::NoModifier && !_rows.empty()) {
        const int count = _rows.count();
        int current = currentRow();
        // Without a current row, moving starts from the newest one in view: with rows 4 to 12
        // showing, Up goes to 5 and Down to 3.
        if (current < 0) {
            current = std::max(0, _scroll.visibleRows().first);
        }
        int to = -1;
        switch (event->key()) {
        case Qt::Key_Up: to = std::min(count - 1, current + 1); break;
        case Qt::Key_Down: to = std::max(0, current - 1); break;
        case Qt::Key_Home: to = count - 1; break;
        case Qt::Key_End: to = 0; break;
        default: break;
        }
        // At the oldest or newest row the target is the row itself; it is set again and the key
        // still counts as handled.
        if (to >= 0) {
            _keyboardFocus = true;
            setCurrentRow(to);
            return true;
        }
    }
    return false;
}

void MessageListKeyboard::focusIn(QFocusEvent* event)
{
    QWidget* viewport = _view.viewport();
    if (event->reason() == Qt::MouseFocusReason) {
        _keyboardFocus = false;
        return;
    }
    // The window coming back or a popup closing is no move of the keyboard: the current row stays
    // and the list does not scroll.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        viewport->update();
        // Back from a row's menu: the reader ends on the row again, not on the bare list.
        if (event->reason() == Qt::PopupFocusReason && _keyboardFocus) {
            _announcer.currentRowChangedLater();
        }
        return;
    }
    // Focus handed back by the program (a dialog opened from a message closing) keeps the
    // mark it had; only the keyboard brings it.
    if (isKeyboardFocusReason(event->reason())) {
        _keyboardFocus = true;
    }
    if (!_keyboardFocus) {
        viewport->update();
        return;
    }
    // Back from the keyboard: the row it was on while that is still in view, else the newest in view.
    const auto [first, last] = _scroll.visibleRows();
    const int current = currentRow();
    // With rows 4 to 12 in view, a current row 7 stays while 20, or none at all, gives way to 4.
    if (!_rows.empty() && (current < first || current > last)) {
        setCurrentRow(std::max(0, first));
    } else {
        setCurrentRow(current);
    }
    _announcer.currentRowChangedLater();
}

void MessageListKeyboard::setCurrentRow(int index)
{
    if (index < 0 || index >= _rows.count()) {
        return;
    }
    // A part's number means something within its own row only, so another row starts at -1;
    // setting the same row again keeps the part.
    if (_currentId != _rows.id(index)) {
        _currentItem = -1;
    }
    _currentId = _rows.id(index);
    _view.scrollRowIntoView(index);
    _view.viewport()->update();
    _announcer.currentRowChanged();
}

std::vector<RowItem> MessageListKeyboard::itemsOf(int index) const
{
    const MessageRow* row = _rows.layout(index);
    // The items are a copy, so the names set below do not alter the row's layout. A row without a
    // layout has no items.
    std::vector<RowItem> items = row ? row->keyboardItems() : std::vector<RowItem>{};
    // A card on screen is named by what it shows (a pull request's title, the agent's task).
    for (RowItem& it : items) {
        if (it.part == RowPart::card) {
            // A card has a widget only near the screen; elsewhere the item keeps the name the row
            // gave it.
            if (const QWidget* card = _cards.widget(index, it.index); card && !card->accessibleName().isEmpty()) {
                it.name = card->accessibleName();
            }
        }
    }
    return items;
}

void MessageListKeyboard::setCurrentItem(int item)
{
    const int current = currentRow();
    const int count = int(itemsOf(current).size());
    if (current < 0 || item < -1 || item >= count) {
        return;
    }
    _currentItem = item;
    _view.scrollRowIntoView(current);
    _view.viewport()->update();
    _announcer.currentRowChanged();
}

void MessageListKeyboard::pressItem(int index, int item)
{
    const std::vector<RowItem> items = itemsOf(index);
    if (item < 0 || item >= int(items.size())) {
        return;
    }
    const RowItem& it = items.at(size_t(item));
    // From the part's place in the row to the viewport to the screen, just under its lower left
    // corner: a part with left 40 and bottom 29, in a row at 200, gives (40, 231) in the viewport.
    const QPoint below = _view.viewport()->mapToGlobal(QPoint(it.rect.left(), _scroll.topOf(index) + it.rect.bottom() + 2));
    switch (it.part) {
    case RowPart::body:
    case RowPart::image:
    case RowPart::file:
        _actions.followLink(index, it.link);
        break;
    case RowPart::authorName:
        _actions.openUserMenu(index, below);
        break;
    case RowPart::card:
        // A card is a view of its own: the keyboard goes into it, to its first control.
        if (QWidget* card = _cards.widget(index, it.index)) {
            // The card itself is taken if Tab can reach it, else the first visible, enabled child
            // that Tab can reach. When there is none, the focus stays on the list.
            QWidget* first = card->focusPolicy() & Qt::TabFocus ? card : nullptr;
            for (QWidget* w : card->findChildren<QWidget*>()) {
                if (!first && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                    first = w;
                }
            }
            if (first) {
                first->setFocus(Qt::TabFocusReason);
            }
        }
        break;
    default:
        // The item's own index goes along, which for a reaction says which one is toggled.
        _actions.activate(index, it.part, it.index, below);
        break;
    }
}

void MessageListKeyboard::openCurrentMenu()
{
    const int current = currentRow();
    if (current < 0) {
        return;
    }
    // Scrolling comes before the rectangle is read, as it changes where the row lies.
    _view.scrollRowIntoView(current);
    const QRect r = _scroll.rowRect(current);
    // The menu's point is kept within the viewport's height: in one 600 high, a row top of -300
    // gives 0 and one of 580 gives 599. The inner max keeps the bounds in order when the height is
    // 0.
    const QPoint at(r.left() + 56, std::clamp(r.top() + 24, 0, std::max(0, _view.viewport()->height() - 1)));
    _actions.openMessageMenu(current, _view.viewport()->mapToGlobal(at), true);
}

void MessageListKeyboard::pointedAt(const QString& id)
{
    _currentId = id;
    _keyboardFocus = false;
}

// Call this once the rows hold the new list, with the old one as `previous`. It neither scrolls
// nor announces; a true result leaves that to the caller.
bool MessageListKeyboard::followRemoved(const MessageList& previous)
{
    if (_currentId.isEmpty() || _rows.contains(_currentId)) {
        return false;
    }
    int was = -1;
    for (int j = 0; j < int(previous.size()) && was < 0; ++j) {
        if (previous.at(j).id == _currentId) {
            was = j;
        }
    }
    _currentId.clear();
    _currentItem = -1;
    // With no old place to go by, or no rows left, nothing is current, and the next arrow key
    // starts from what is in view.
    if (was < 0 || _rows.empty()) {
        return false;
    }
    // If row 4 of 10 went, index 4 now holds the former row 5; if the oldest, 9, went, the limit
    // gives 8.
    _currentId = _rows.id(std::min(was, _rows.count() - 1));
    return true;
}

} // namespace ostrim::detail
