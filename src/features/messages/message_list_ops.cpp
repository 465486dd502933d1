/*
 * Works out how a newest-first message list changes when something is sent, announced, answered or
 * fetched. The functions keep no state: each takes lists and gives back a new one for the caller
 * to publish. An entry is matched by its nonce first and by its id second, because a message sent
 * from here carries a made-up id until the backend's copy takes its place. The merge of a fresh
 * page also needs the journal kept while that page was on its way.
 */
#include "features/messages/message_list_ops.h"

#include <QHash>

namespace ostrim {

namespace {

const QString kOptimisticPrefix = QStringLiteral("optimistic_");

// A message without a nonce matches none, not even an empty one.
bool carries(const Message& m, const QString& nonce) { return m.nonce && *m.nonce == nonce; }

} // namespace

QString optimisticId(const QString& nonce) { return kOptimisticPrefix + nonce; }

bool isPending(const Message& message) { return message.isSending || message.isFailed; }

// The id is checked besides the flags, so an entry under a made-up id never counts as confirmed,
// whatever its flags say.
bool isConfirmed(const Message& message) { return !isPending(message) && !message.id.startsWith(kOptimisticPrefix); }

std::optional<QString> newestConfirmedId(const MessageList& messages)
{
    for (const Message& m : messages) {
        if (isConfirmed(m)) {
            return m.id;
        }
    }
    return std::nullopt;
}

std::optional<QString> oldestConfirmedId(const MessageList& messages)
{
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (isConfirmed(*it)) {
            return it->id;
        }
    }
    return std::nullopt;
}

bool hasNonce(const MessageList& messages, const QString& nonce)
{
    return std::any_of(messages.cbegin(), messages.cend(), [&](const Message& m) { return carries(m, nonce); });
}

MessageList replaceNonce(MessageList messages, const QString& nonce, const Message& message)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (carries(messages.at(i), nonce)) {
            // Replacing keeps the length and the order, so the loop's index stays right.
            messages.replace(i, message);
        }
    }
    return messages;
}

MessageList markNonce(MessageList messages, const QString& nonce, bool failed, bool onlySending)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const Message& m = messages.at(i);
        if (!carries(m, nonce) || (onlySending && !m.isSending)) {
            continue;
        }
        // The two flags are set as opposites, leaving a marked entry either sending or failed.
        messages.replace(i, m.copyWith({.isSending = !failed, .isFailed = failed}));
    }
    return messages;
}

MessageList withIncoming(MessageList messages, const Message& incoming, bool* added)
{
    if (added) {
        *added = false;
    }
    // The nonce comes first because the entry it belongs to still has its made-up id: matched by
    // id alone, the message would be listed a second time.
    if (incoming.nonce && hasNonce(messages, *incoming.nonce)) {
        return replaceNonce(std::move(messages), *incoming.nonce, incoming);
    }
    bool listed = false;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i).id == incoming.id) {
            messages.replace(i, incoming);
            listed = true;
        }
    }
    if (!listed) {
        messages.prepend(incoming);
        if (added) {
            *added = true;
        }
    }
    return messages;
}

std::optional<MessageList> withPostAnswer(const MessageList& messages, const QString& nonce, const Message& answer)
{
    if (!hasNonce(messages, nonce)) {
        return std::nullopt;
    }
    // Looks for the same message under its real id in an entry without this nonce. Replacing the
    // nonce's entry as well would then show the message twice.
    const bool listedElsewhere = std::any_of(messages.cbegin(), messages.cend(), [&](const Message& m) {
        return m.id == answer.id && !carries(m, nonce);
    });
    if (!listedElsewhere) {
        return replaceNonce(messages, nonce, answer);
    }
    // With entries optimistic_n, 42 and 41 and an answer with id 42, the first is dropped and the
    // second becomes the answer, giving 42, 41. The message keeps the place of the listed copy.
    MessageList out;
    out.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const Message& m = messages.at(i);
        if (m.id == answer.id && !carries(m, nonce)) {
            out.append(answer);
        } else if (!carries(m, nonce)) {
            out.appendFrom(messages, i);
        }
    }
    return out;
}

MessageList withOlderPage(MessageList messages, const MessageList& page)
{
    QSet<QString> ids;
    ids.reserve(messages.size());
    for (const Message& m : messages) {
        ids.insert(m.id);
    }
    for (qsizetype i = 0; i < page.size(); ++i) {
        if (!ids.contains(page.at(i).id)) {
            // Added ids join the set, so a page that repeats one lists it once. Entries 5, 4 with
            // a page of 4, 3 give 5, 4, 3.
            ids.insert(page.at(i).id);
            messages.appendFrom(page, i);
        }
    }
    return messages;
}

// Say the list holds a pending entry n, then 9, 8 and 3, the page holds 8 and 7, and 9 is noted as
// arrived. The first loop keeps n and 9, the second adds 8 and 7, and 3 is dropped.
MessageList mergeFreshPage(const MessageList& current, const MessageList& page, const FlightJournal& journal)
{
    QSet<QString> pageIds;
    QSet<QString> pageNonces;
    for (const Message& m : page) {
        pageIds.insert(m.id);
        if (m.nonce) {
            pageNonces.insert(*m.nonce);
        }
    }
    QHash<QString, qsizetype> currentById;
    MessageList merged;
    for (qsizetype i = 0; i < current.size(); ++i) {
        const Message& m = current.at(i);
        currentById.insert(m.id, i);
        // Once the page has the nonce, the backend's copy stands for the entry, and keeping both
        // would list the message twice.
        const bool pendingOnTop = isPending(m) && m.nonce && !pageNonces.contains(*m.nonce);
        const bool arrivedOnTop = journal.arrived.contains(m.id) && !pageIds.contains(m.id)
                                  && !(m.nonce && pageNonces.contains(*m.nonce));
        if (pendingOnTop || (arrivedOnTop && !isPending(m))) {
            merged.appendFrom(current, i);
        }
    }
    for (qsizetype i = 0; i < page.size(); ++i) {
        const Message& m = page.at(i);
        if (journal.deleted.contains(m.id)) {
            continue;
        }
        // The page may have been read before the change, so the list's own copy wins. If the list
        // no longer holds that id, the lookup gives -1 and the page's copy is used.
        const qsizetype newer = journal.changed.contains(m.id) ? currentById.value(m.id, -1) : -1;
        if (newer >= 0) {
            merged.appendFrom(current, newer);
        } else {
            merged.appendFrom(page, i);
        }
    }
    return merged;
}

} // namespace ostrim
