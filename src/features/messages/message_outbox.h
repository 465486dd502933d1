#pragma once

#include <optional>

#include <QHash>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/messages/list_currency.h"
#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim {

class LoadedMessages;

// What this client sends to a channel: each message listed at once under a nonce, sending,
// until the backend's copy replaces it; a refused one stays, failed, with retry and dismiss;
// one withdrawn before the backend confirmed it is deleted there as soon as its copy shows up
// (the send's answer, the realtime event or a page), and never listed.
class MessageOutbox {
public:
    MessageOutbox(state::Holder& holder, LoadedMessages& list, const ListCurrency& currency);

    // Never fails: a refused send leaves the entry failed.
    QCoro::Task<> send(QString content, std::optional<QString> replyToId);
    QCoro::Task<> retry(QString nonce);
    void dismissFailed(const QString& nonce);
    void withdraw(const QString& nonce);
    // A copy of a withdrawn message: true when `message` is one (it is then deleted once).
    bool takeWithdrawn(const Message& message);
    MessageList withoutWithdrawn(MessageList page);
    // What a build before withdrew is no longer this list's business.
    void clear() { _withdrawn.clear(); }

private:
    const QString& channelId() const { return _holder.arg(); }
    QCoro::Task<> post(QString nonce, QString content, std::optional<QString> replyToId);
    void applyPostResponse(const QString& nonce, const QJsonValue& body);
    QCoro::Task<> deleteWithdrawn(Message copy);

    state::Holder& _holder;
    LoadedMessages& _list;
    const ListCurrency& _currency;
    // Nonces of this client's messages withdrawn before the backend confirmed them, and
    // whether the backend's copy has been seen (and its deletion sent).
    QHash<QString, bool> _withdrawn;
};

} // namespace ostrim
