#pragma once

#include <QString>
#include <QStringList>

namespace ostrim {
class MessageListView;
}

namespace ostrim::detail {

// The painted message list holds no widget per row; this lets a screen reader walk the rows
// on screen, each named by its author and text. Installed by the first list built.
void installMessageListAccessibility();

// Tells a screen reader that the list's current row (the keyboard's), or the part of it the
// arrows are on, has the focus.
void announceCurrentRow(MessageListView* view);

// Tells a screen reader that the rows on screen changed (a scroll, a change of the list): the
// rows it walks are the ones on screen.
void announceRowsMoved(MessageListView* view);

// Tells a screen reader that rows came in at the newest end (each is added to the list), and
// that rows it may have read changed (an edit, a reaction: their names are new). What another
// account wrote in the shown list is also said by itself, its author and its text, and so is a
// message of the user's own that failed to send.
void announceNewRows(MessageListView* view, const QStringList& ids);
void announceChangedRows(MessageListView* view, const QStringList& ids);

// What a reader says for a row: the author, the time, the text, "(edited)", what it replies
// to, its reactions with their counts, its attachments, and that it failed to send.
QString spokenRow(const MessageListView* view, int index);

} // namespace ostrim::detail
