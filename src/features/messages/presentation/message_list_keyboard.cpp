// The keyboard: the current row, the keys that move it, copy and the row's menu, and the focus.
#include "features/messages/presentation/message_list_view.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

#include "features/messages/presentation/message_actions.h"
#include "features/messages/presentation/message_list_accessible.h"
#include "shared/widgets/kit_style.h"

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
    _currentId = rowId(index);
    scrollRowIntoView(index);
    viewport()->update();
    detail::announceCurrentRow(this);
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
