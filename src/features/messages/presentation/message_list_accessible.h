#pragma once

#include <QString>
#include <QStringList>

#include "shared/models/message_list.h"

namespace ostrim {
class MessageListView;
}

namespace ostrim::detail {

// The painted message list holds no widget per row; this lets a screen reader walk the rows
// on screen, each named by its author and text. Installed by the first list built.
void installMessageListAccessibility();

// What a screen reader is told as the list changes, beside the rows it walks itself: the
// row the keyboard is on, or the part of it the arrows are on, has the focus; the rows on
// screen changed (a scroll, a change of the list); rows came in at the newest end (each is
// added to the list once the screen that shows them is laid out); rows it may have read
// changed (an edit, a reaction: their names are new). What another account wrote in the
// shown list is also said by itself, its author and its text, and so is a message of the
// user's own that failed to send.
class MessageListAnnouncer {
public:
    explicit MessageListAnnouncer(MessageListView& view) : _view(view) { }

    void currentRowChanged();
    // The same once the event being handled is through (the toolkit announces the list
    // itself when the focus comes to it: the row is told after it, so a reader ends on it).
    void currentRowChangedLater();
    void rowsMoved();
    void rowsAdded(const MessageList& newest);
    // The rows added are on screen now: they are told.
    void tellAddedRows();
    void rowsChanged(const QStringList& ids);

private:
    MessageListView& _view;
    // Rows come in at the newest end that a reader has not been told of yet, newest first.
    QStringList _untoldIds;
};

// What a reader says for a row: the author, the time, the text, "(edited)", what it replies
// to, its reactions with their counts, its attachments, and that it failed to send.
QString spokenRow(const MessageListView* view, int index);

} // namespace ostrim::detail
