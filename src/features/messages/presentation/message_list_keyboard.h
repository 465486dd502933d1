#pragma once

#include <vector>

#include <QString>

#include "features/messages/presentation/message_row.h"
#include "shared/models/message_list.h"

class QFocusEvent;
class QKeyEvent;

namespace ostrim {
class MessageListView;
}

namespace ostrim::detail {

class MessageListAnnouncer;
class MessageListCards;
class MessageListRows;
class MessageListScroll;
class MessageRowActions;

// The keyboard on the list: the row it is on (Up and Down move it, Home and End go to the
// oldest loaded and the newest, the Menu key or Shift+F10 opens its menu), the part of that
// row the Right and Left arrows are on (Return or Space presses it, Escape goes back to the
// row), and whether the focus came from the keyboard (the focus mark shows only then).
class MessageListKeyboard {
public:
    MessageListKeyboard(const MessageListRows& rows, const MessageListScroll& scroll, const MessageListCards& cards,
                        MessageRowActions& actions, MessageListAnnouncer& announcer, MessageListView& view);

    const QString& currentId() const { return _currentId; }
    int currentRow() const;
    int currentItem() const { return _currentItem; }
    // Whether the focus mark shows (the view has the focus, and from the keyboard).
    bool showsMark() const;
    void setCurrentRow(int index);
    void setCurrentItem(int item);
    std::vector<RowItem> itemsOf(int index) const;
    void pressItem(int index, int item);
    void openCurrentMenu();
    // A press of the mouse on a row makes it current, without the mark.
    void pointedAt(const QString& id);
    // The list changed from `previous`: when the current row went (deleted), the row that takes
    // its place, the older one below it sliding down (the newest when it was the oldest), is
    // current, so the ring and Up go on from there. Whether that happened.
    bool followRemoved(const MessageList& previous);

    // Whether the key was the list's.
    bool keyPress(QKeyEvent* event);
    void focusIn(QFocusEvent* event);

private:
    const MessageListRows& _rows;
    const MessageListScroll& _scroll;
    const MessageListCards& _cards;
    MessageRowActions& _actions;
    MessageListAnnouncer& _announcer;
    MessageListView& _view;
    QString _currentId;
    int _currentItem = -1;
    bool _keyboardFocus = false;
};

} // namespace ostrim::detail
