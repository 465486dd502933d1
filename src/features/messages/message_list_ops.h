#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim {

// The id a message sent from this client carries until the backend's copy replaces it.
QString optimisticId(const QString& nonce);

// Still on its way (sending) or refused (failed): an entry of this client only.
bool isPending(const Message& message);
// The backend knows the message under its id: it may be acknowledged, paged from, replied
// to, reacted to and edited.
bool isConfirmed(const Message& message);

// The newest and oldest confirmed entries of a list kept newest first.
std::optional<QString> newestConfirmedId(const MessageList& messages);
std::optional<QString> oldestConfirmedId(const MessageList& messages);

bool hasNonce(const MessageList& messages, const QString& nonce);

// Every entry carrying `nonce` replaced by `message`, each at its own position.
MessageList replaceNonce(MessageList messages, const QString& nonce, const Message& message);

// Every entry carrying `nonce` marked sending or failed. With `onlySending`, only those
// still sending: an entry that the backend's copy has confirmed meanwhile stays confirmed.
MessageList markNonce(MessageList messages, const QString& nonce, bool failed, bool onlySending);

// A message the backend announced: it replaces the entries of its nonce, else the entry of
// its id (an event repeated must not list it twice), else it becomes the newest entry.
// `added` tells whether it is new to the list.
MessageList withIncoming(MessageList messages, const Message& incoming, bool* added = nullptr);

// The backend's answer to a send of `nonce`: nothing when no entry carries the nonce any
// longer; otherwise the entries of the nonce replaced by the answer, or, when the backend's
// copy is already listed under its id (it came by realtime without the nonce), dropped and
// that copy replaced by the answer.
std::optional<MessageList> withPostAnswer(const MessageList& messages, const QString& nonce, const Message& answer);

// An older page appended below the list, without the entries already listed.
MessageList withOlderPage(MessageList messages, const MessageList& page);

// What reached the list by other roads while a page was being fetched.
struct FlightJournal {
    QSet<QString> arrived; // ids announced or confirmed meanwhile
    QSet<QString> changed; // ids edited or re-reacted meanwhile
    QSet<QString> deleted; // ids deleted meanwhile
};

// A freshly fetched first page laid over the current list: on top, the entries of this
// client still pending whose nonce the page lacks and the messages that arrived during the
// fetch and are not in the page; then the page, with the deletions and changes made
// meanwhile applied. Every other entry (older pages included) is dropped.
MessageList mergeFreshPage(const MessageList& current, const MessageList& page, const FlightJournal& journal);

} // namespace ostrim
