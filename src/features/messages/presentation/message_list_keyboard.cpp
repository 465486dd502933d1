// The keyboard: the current row, the keys that move it, copy and the row's menu, and the focus.
#include "features/messages/presentation/message_list_view.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "features/messages/presentation/message_actions.h"
#include "features/messages/presentation/message_list_accessible.h"
#include "shared/widgets/keyboard_focus.h"

namespace ostrim {

void MessageListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && mods == Qt::NoModifier)
        || (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        openCurrentMenu();
        return;
    }
    if (mods == Qt::NoModifier && currentRow() >= 0) {
        const int items = int(currentItems().size());
        switch (event->key()) {
        case Qt::Key_Right:
            if (_currentItem + 1 < items) {
                _keyboardFocus = true;
                setCurrentItem(_currentItem + 1);
            }
            return;
        case Qt::Key_Left:
            if (_currentItem >= 0) {
                _keyboardFocus = true;
                setCurrentItem(_currentItem - 1);
            }
            return;
        case Qt::Key_Escape:
            if (_currentItem >= 0) {
                setCurrentItem(-1);
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (_currentItem >= 0 && !event->isAutoRepeat()) {
                pressCurrentItem();
                return;
            }
            break;
        default:
            break;
        }
    }
    if (mods == Qt::NoModifier && !_rows.empty()) {
        const int count = int(_rows.size());
        int current = currentRow();
        if (current < 0) {
            current = std::max(0, visibleRows().first);
        }
        int to = -1;
        switch (event->key()) {
        case Qt::Key_Up: to = std::min(count - 1, current + 1); break;
        case Qt::Key_Down: to = std::max(0, current - 1); break;
        case Qt::Key_Home: to = count - 1; break;
        case Qt::Key_End: to = 0; break;
        default: break;
        }
        if (to >= 0) {
            _keyboardFocus = true;
            setCurrentRow(to);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void MessageListView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason) {
        _keyboardFocus = false;
        return;
    }
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        viewport()->update();
        // Back from a row's menu: the reader ends on the row again, not on the bare list.
        if (event->reason() == Qt::PopupFocusReason && _keyboardFocus) {
            QTimer::singleShot(0, this, [self = QPointer<MessageListView>(this)] {
                if (self) {
                    detail::announceCurrentRow(self);
                }
            });
        }
        return;
    }
    // Focus handed back by the program (a dialog opened from a message closing) keeps the
    // mark it had; only the keyboard brings it.
    if (detail::isKeyboardFocusReason(event->reason())) {
        _keyboardFocus = true;
    }
    if (!_keyboardFocus) {
        viewport()->update();
        return;
    }
    // Back from the keyboard: the row it was on while that is still in view, else the newest in view.
    const auto [first, last] = visibleRows();
    const int current = currentRow();
    if (!_rows.empty() && (current < first || current > last)) {
        setCurrentRow(std::max(0, first));
    } else {
        setCurrentRow(current);
    }
    // The toolkit announces the list itself once this returns: the row is told after it, so
    // a reader ends on the row.
    QTimer::singleShot(0, this, [self = QPointer<MessageListView>(this)] {
        if (self) {
            detail::announceCurrentRow(self);
        }
    });
}

void MessageListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void MessageListView::setCurrentRow(int index)
{
    if (index < 0 || index >= int(_rows.size())) {
        return;
    }
    if (_currentId != rowId(index)) {
        _currentItem = -1;
    }
    _currentId = rowId(index);
    scrollRowIntoView(index);
    viewport()->update();
    detail::announceCurrentRow(this);
}

std::vector<detail::RowItem> MessageListView::itemsOf(int index) const
{
    const detail::MessageRow* row = rowLayout(index);
    std::vector<detail::RowItem> items = row ? row->keyboardItems() : std::vector<detail::RowItem>{};
    // A card on screen is named by what it shows (a pull request's title, the agent's task).
    for (detail::RowItem& it : items) {
        if (it.part == detail::RowPart::card) {
            if (const QWidget* card = cardWidget(index, it.index); card && !card->accessibleName().isEmpty()) {
                it.name = card->accessibleName();
            }
        }
    }
    return items;
}

std::vector<detail::RowItem> MessageListView::currentItems() const { return itemsOf(currentRow()); }

void MessageListView::setCurrentItem(int item)
{
    const int current = currentRow();
    const int count = int(itemsOf(current).size());
    if (current < 0 || item < -1 || item >= count) {
        return;
    }
    _currentItem = item;
    scrollRowIntoView(current);
    viewport()->update();
    detail::announceCurrentRow(this);
}

void MessageListView::pressCurrentItem() { pressItem(currentRow(), _currentItem); }

void MessageListView::pressItem(int index, int item)
{
    const std::vector<detail::RowItem> items = itemsOf(index);
    if (item < 0 || item >= int(items.size())) {
        return;
    }
    const detail::RowItem& it = items.at(size_t(item));
    const QPoint below = viewport()->mapToGlobal(QPoint(it.rect.left(), topOf(index) + it.rect.bottom() + 2));
    switch (it.part) {
    case detail::RowPart::body:
    case detail::RowPart::image:
    case detail::RowPart::file:
        followLink(index, it.link);
        break;
    case detail::RowPart::authorName:
        openUserMenu(index, below);
        break;
    case detail::RowPart::card:
        // A card is a view of its own: the keyboard goes into it, to its first control.
        if (QWidget* card = cardWidget(index, it.index)) {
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
        activate(index, it.part, it.index, below);
        break;
    }
}

void MessageListView::openCurrentMenu()
{
    const int current = currentRow();
    if (current < 0) {
        return;
    }
    scrollRowIntoView(current);
    const QRect r = rowRect(current);
    const QPoint at(r.left() + 56, std::clamp(r.top() + 24, 0, std::max(0, viewport()->height() - 1)));
    showMessageContextMenu(this, _container, _messages.at(current), _channelId, viewport()->mapToGlobal(at), true);
}

} // namespace ostrim
