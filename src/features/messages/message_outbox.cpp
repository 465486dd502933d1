/*
 * Carries messages from the composer to the backend and keeps the list in step. A message is
 * listed at once under a fresh nonce and then posted, and that nonce ties together the entry, the
 * request, the answer and any copy the backend sends. Withdrawn nonces are remembered in
 * _withdrawn, and a copy that turns up under one is deleted on the backend instead of listed.
 * After each request the stamp taken before it is checked, so that an answer meant for an earlier
 * list does not change the present one.
 */
#include "features/messages/message_outbox.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QDebug>
#include <QJsonObject>
#include <QUuid>

#include "core/logging/log_categories.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/api_failure.h"
#include "features/auth/signed_in_user.h"
#include "features/messages/loaded_messages.h"
#include "features/messages/message_endpoints.h"
#include "features/messages/message_list_ops.h"
#include "shared/models/user.h"

namespace ostrim {

MessageOutbox::MessageOutbox(state::Holder& holder, LoadedMessages& list, const ListCurrency& currency)
    : _holder(holder), _list(list), _currency(currency)
{ }

QCoro::Task<> MessageOutbox::send(QString content, std::optional<QString> replyToId)
{
    const QString nonce = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const User* user = signedInUser(_holder.container());
    Message entry{.id = optimisticId(nonce),
                  .channelId = channelId(),
                  .authorId = user ? user->id : QString(),
                  .content = content,
                  .type = MessageType::defaultMsg,
                  .replyToId = replyToId,
                  .createdAt = DateTime::now(),
                  .authorUsername = user ? std::optional<QString>(user->username) : std::nullopt,
                  .authorDisplayName = user ? std::optional<QString>(user->displayName) : std::nullopt,
                  .authorAvatarUrl = user ? user->avatarUrl : std::nullopt,
                  .isSending = true,
                  .nonce = nonce};
    // current() puts waiting arrivals on the list first, so the new entry lands above them.
    MessageList list = _list.current();
    list.prepend(std::move(entry));
    _list.publish(std::move(list));
    co_await post(nonce, content, replyToId);
}

QCoro::Task<> MessageOutbox::retry(QString nonce)
{
    const MessageList list = _list.current();
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const Message& m) { return m.nonce == nonce; });
    if (it == list.cend()) {
        co_return;
    }
    const Message entry = *it;
    // The entry goes back to sending under its old nonce, so a late copy from the first attempt
    // still replaces it instead of being listed beside it.
    _list.publish(markNonce(list, nonce, false, false));
    co_await post(nonce, entry.content, entry.replyToId);
}

QCoro::Task<> MessageOutbox::post(QString nonce, QString content, std::optional<QString> replyToId)
{
    // Taken before the request leaves: a stamp taken after the wait would say nothing about what
    // changed during it.
    const ListCurrency::Stamp asked = _currency.stamp();
    std::optional<ApiResponse> answer;
    // A failed request leaves this empty. The failure is shown on the entry and not thrown, so
    // awaiting send or retry does not report it.
    try {
        answer = co_await _holder.read(apiClientProvider.ref())
                     .value()
                     ->send(message_endpoints::post(channelId(), content, nonce, replyToId));
    } catch (...) {
    }
    if (!asked.current()) {
        co_return;
    }
    if (!answer) {
        // Only what is still on its way failed: a copy the realtime event confirmed
        // meanwhile must not offer a retry that would post it twice.
        _list.publish(markNonce(_list.current(), nonce, true, true));
        co_return;
    }
    applyPostResponse(nonce, answer->data);
}

void MessageOutbox::applyPostResponse(const QString& nonce, const QJsonValue& body)
{
    // An answer without a readable message leaves the list alone; the entry can still be replaced
    // by a realtime copy that carries its nonce.
    if (!body.isObject()) {
        return;
    }
    const QJsonObject object = body.toObject();
    if (!object.contains(QStringLiteral("id")) || object.value(QStringLiteral("id")).isNull()) {
        return;
    }
    Message confirmed;
    try {
        confirmed = Message::fromJson(object);
    } catch (const std::exception& e) {
        qCDebug(lcMessages).noquote() << QStringLiteral("[Messages] unreadable send answer: ") + QString::fromUtf8(e.what());
        return;
    }
    // The user may have withdrawn the message while the post was under way. Only now is its real
    // id known, so the deletion can start here.
    if (takeWithdrawn(confirmed)) {
        return;
    }
    // Gives nothing when no entry carries the nonce any longer, for example after a dismissal; the
    // answer is then not listed.
    if (auto list = withPostAnswer(_list.current(), nonce, confirmed)) {
        // A first page fetched at the same time may lack this message; without the note
        // mergeFreshPage would drop it.
        _list.note(&FlightJournal::arrived, confirmed.id);
        _list.publish(std::move(*list));
    }
}

void MessageOutbox::dismissFailed(const QString& nonce)
{
    MessageList list = _list.current();
    // Unlike withdraw this remembers nothing, so a copy of the message that still turns up is
    // listed.
    list.removeIf([&](const Message& m) { return m.nonce == nonce; });
    _list.publish(std::move(list));
}

void MessageOutbox::withdraw(const QString& nonce)
{
    MessageList list = _list.current();
    // The backend's copy may have replaced the entry since the user chose.
    std::optional<Message> confirmed;
    // Searched before the removal below, since the copy's id is needed to delete it on the
    // backend.
    for (const Message& m : list) {
        if (m.nonce == nonce && isConfirmed(m)) {
            confirmed = m;
        }
    }
    list.removeIf([&](const Message& m) { return m.nonce == nonce; });
    // The value tells whether a deletion has been started. It must be in place before
    // takeWithdrawn is called, which would otherwise not know the nonce.
    _withdrawn.insert(nonce, false);
    _list.publish(std::move(list));
    if (confirmed) {
        takeWithdrawn(*confirmed);
    }
}

// Answers whether the message was withdrawn, in which case the caller must not list it. The
// answer, an event and a page can each bring the same copy: the first one starts the deletion, the
// later ones are only held back.
bool MessageOutbox::takeWithdrawn(const Message& message)
{
    if (!message.nonce || !_withdrawn.contains(*message.nonce)) {
        return false;
    }
    if (!_withdrawn.value(*message.nonce)) {
        _withdrawn.insert(*message.nonce, true);
        // The task is not awaited; QCoro lets it run on by itself. Failures of its request are
        // caught inside it, as no caller is there to receive them.
        deleteWithdrawn(message);
    }
    return true;
}

MessageList MessageOutbox::withoutWithdrawn(MessageList page)
{
    if (!_withdrawn.isEmpty()) {
        // The predicate does more than select: it also starts the deletion of a withdrawn copy met
        // for the first time.
        page.removeIf([this](const Message& m) { return takeWithdrawn(m); });
    }
    return page;
}

// The copy is taken by value because the coroutine outlives the reference its caller holds.
QCoro::Task<> MessageOutbox::deleteWithdrawn(Message copy)
{
    const ListCurrency::Stamp asked = _currency.stamp();
    std::exception_ptr failure;
    try {
        co_await _holder.read(apiClientProvider.ref()).value()->send(message_endpoints::remove(copy.id));
    } catch (...) {
        // Kept so that its status can be read below: a 404 means the message no longer exists,
        // which is what was wanted.
        failure = std::current_exception();
    }
    // Gone already, or nobody left to tell.
    if (!failure || failedStatus(failure) == 404 || !asked.current()) {
        co_return;
    }
    // The backend keeps it: listed again, so the user sees that it is still there.
    qCDebug(lcMessages).noquote() << QStringLiteral("[Messages] a withdrawn message could not be deleted");
    // Forgotten before listing, so later copies are no longer held back and the user can withdraw
    // the message again. The nonce is present, as takeWithdrawn passes on no message without one.
    _withdrawn.remove(*copy.nonce);
    _list.publish(withIncoming(_list.current(), copy));
}

} // namespace ostrim
