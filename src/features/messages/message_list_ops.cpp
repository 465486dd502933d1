#include "features/messages/message_list_ops.h"

#include <QHash>

namespace ostrim {

namespace {

const QString kOptimisticPrefix = QStringLiteral("optimistic_");

bool carries(const Message& m, const QString& nonce) { return m.nonce && *m.nonce == nonce; }

} // namespace

QString optimisticId(const QString& nonce) { return kOptimisticPrefix + nonce; }

bool isPending(const Message& message) { return message.isSending || message.isFailed; }

bool isConfirmed(const Message& message) { return !isPending(message) && !message.id.startsWith(kOptimisticPrefix); }

std::optional<QString> newestConfirmedId(const QList<Message>& messages)
{
    for (const Message& m : messages) {
        if (isConfirmed(m)) {
            return m.id;
        }
    }
    return std::nullopt;
}

std::optional<QString> oldestConfirmedId(const QList<Message>& messages)
{
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (isConfirmed(*it)) {
            return it->id;
        }
    }
    return std::nullopt;
}

bool hasNonce(const QList<Message>& messages, const QString& nonce)
{
    return std::any_of(messages.cbegin(), messages.cend(), [&](const Message& m) { return carries(m, nonce); });
}

QList<Message> replaceNonce(QList<Message> messages, const QString& nonce, const Message& message)
{
    for (Message& m : messages) {
        if (carries(m, nonce)) {
            m = message;
        }
    }
    return messages;
}

QList<Message> markNonce(QList<Message> messages, const QString& nonce, bool failed, bool onlySending)
{
    for (Message& m : messages) {
        if (!carries(m, nonce) || (onlySending && !m.isSending)) {
            continue;
        }
        m = m.copyWith({.isSending = !failed, .isFailed = failed});
    }
    return messages;
}

QList<Message> withIncoming(QList<Message> messages, const Message& incoming, bool* added)
{
    if (added) {
        *added = false;
    }
    if (incoming.nonce && hasNonce(messages, *incoming.nonce)) {
        return replaceNonce(std::move(messages), *incoming.nonce, incoming);
    }
    bool listed = false;
    for (Message& m : messages) {
        if (m.id == incoming.id) {
            m = incoming;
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

std::optional<QList<Message>> withPostAnswer(const QList<Message>& messages, const QString& nonce, const Message& answer)
{
    if (!hasNonce(messages, nonce)) {
        return std::nullopt;
    }
    const bool listedElsewhere = std::any_of(messages.cbegin(), messages.cend(), [&](const Message& m) {
        return m.id == answer.id && !carries(m, nonce);
    });
    if (!listedElsewhere) {
        return replaceNonce(messages, nonce, answer);
    }
    QList<Message> out;
    out.reserve(messages.size());
    for (const Message& m : messages) {
        if (!carries(m, nonce)) {
            out.append(m.id == answer.id ? answer : m);
        }
    }
    return out;
}

QList<Message> withOlderPage(QList<Message> messages, const QList<Message>& page)
{
    QSet<QString> ids;
    ids.reserve(messages.size());
    for (const Message& m : messages) {
        ids.insert(m.id);
    }
    for (const Message& m : page) {
        if (!ids.contains(m.id)) {
            ids.insert(m.id);
            messages.append(m);
        }
    }
    return messages;
}

QList<Message> mergeFreshPage(const QList<Message>& current, const QList<Message>& page, const FlightJournal& journal)
{
    QSet<QString> pageIds;
    QSet<QString> pageNonces;
    for (const Message& m : page) {
        pageIds.insert(m.id);
        if (m.nonce) {
            pageNonces.insert(*m.nonce);
        }
    }
    QHash<QString, const Message*> currentById;
    QList<Message> merged;
    for (const Message& m : current) {
        currentById.insert(m.id, &m);
        const bool pendingOnTop = isPending(m) && m.nonce && !pageNonces.contains(*m.nonce);
        const bool arrivedOnTop = journal.arrived.contains(m.id) && !pageIds.contains(m.id)
                                  && !(m.nonce && pageNonces.contains(*m.nonce));
        if (pendingOnTop || (arrivedOnTop && !isPending(m))) {
            merged.append(m);
        }
    }
    for (const Message& m : page) {
        if (journal.deleted.contains(m.id)) {
            continue;
        }
        const Message* newer = journal.changed.contains(m.id) ? currentById.value(m.id) : nullptr;
        merged.append(newer ? *newer : m);
    }
    return merged;
}

} // namespace ostrim
