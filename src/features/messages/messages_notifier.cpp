#include "features/messages/messages_notifier.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <QDebug>
#include <QJsonArray>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotimer.h>

#include "core/logging/log_categories.h"
#include "core/network/answer_list.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/api_failure.h"
#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "features/agent/agent_actions.h"
#include "features/auth/auth_notifier.h"
#include "features/channels/channel_cache.h"
#include "features/messages/composer_commands.h"
#include "features/messages/message_endpoints.h"
#include "features/notifications/notifications_notifier.h"
#include "features/servers/selected_server.h"

namespace ostrim {

namespace {

// Only the backend's ids are sent to it: an entry that is still this client's own has none.
void requireConfirmedId(const QString& messageId)
{
    if (messageId.startsWith(optimisticId({}))) {
        throw std::invalid_argument("the message has not reached the server yet");
    }
}

QString readText(const QJsonObject& payload, const char* key)
{
    const QJsonValue v = payload.value(QLatin1String(key));
    if (!v.isString()) {
        throw std::runtime_error(std::string("the event has no text \"") + key + "\"");
    }
    return v.toString();
}

const User* signedInUser(const AuthNotifier& auth)
{
    const AuthState* s = auth.valueOrNull();
    return s && s->isLoggedIn && s->currentUser ? &*s->currentUser : nullptr;
}

} // namespace

MessagesNotifier::MessagesNotifier() = default;

MessagesNotifier::~MessagesNotifier() = default;

MessageList MessagesNotifier::_current()
{
    _applyArrivals();
    const MessageList* list = _state.valueOrNull();
    return list ? *list : MessageList{};
}

void MessagesNotifier::_publish(MessageList list, qsizetype addedOnTop)
{
    // A failed first load stays failed (the screen offers its retry) while the list changes under it.
    const std::exception_ptr failure = _state.errorPtr();
    _state = state::AsyncValue<MessageList>::data(std::move(list));
    if (failure) {
        _state = _state.withError(failure);
    }
    _advance(addedOnTop);
    notifyChanged();
}

void MessagesNotifier::_advance(qsizetype addedOnTop)
{
    // One revision for each message added on top: a view that missed some still counts them.
    _revision += quint64(std::max<qsizetype>(addedOnTop, 1));
    if (addedOnTop == 0) {
        _onTopFrom = _revision;
    }
}

std::optional<qsizetype> MessagesNotifier::addedOnTopSince(quint64 revision) const
{
    if (revision < _onTopFrom || revision > _revision) {
        return std::nullopt;
    }
    return qsizetype(_revision - revision);
}

bool MessagesNotifier::_isNewOnTop(const Message& incoming)
{
    if (incoming.nonce && hasNonce(_arrivals, *incoming.nonce)) {
        _applyArrivals();
    }
    const MessageList* list = _state.valueOrNull();
    if (!list || (incoming.nonce && hasNonce(*list, *incoming.nonce))) {
        return false;
    }
    if (_listedIdsAt != _revision) {
        _listedIds.clear();
        _listedIds.reserve(list->size());
        for (const Message& m : *list) {
            _listedIds.insert(m.id);
        }
        _listedIdsAt = _revision;
    }
    return !_listedIds.contains(incoming.id);
}

void MessagesNotifier::_applyArrivals()
{
    if (_arrivals.isEmpty()) {
        return;
    }
    const MessageList* listed = _state.valueOrNull();
    MessageList arrivals = std::exchange(_arrivals, {});
    if (!listed) {
        return; // the list they were new to is gone (a rebuild)
    }
    // Let go of by the state first: the list is then copied for the new entries only when
    // someone else still holds it.
    MessageList list = *listed;
    const std::exception_ptr failure = _state.errorPtr();
    _state = failure ? state::AsyncValue<MessageList>::error(failure) : state::AsyncValue<MessageList>::loading();
    list.prepend(arrivals);
    const bool idsKept = _listedIdsAt == _revision;
    _publish(std::move(list), arrivals.size());
    if (idsKept) {
        _listedIdsAt = _revision;
    }
}

void MessagesNotifier::_note(QSet<QString> FlightJournal::*set, const QString& id)
{
    for (const std::shared_ptr<FlightJournal>& flight : _flights) {
        ((*flight).*set).insert(id);
    }
}

std::shared_ptr<ApiClient> MessagesNotifier::_api() { return read(apiClientProvider.ref()).value(); }

std::shared_ptr<RealtimeManager> MessagesNotifier::_realtime() { return read(realtimeManagerProvider.ref()).value(); }

NotificationsNotifier* MessagesNotifier::_notifications() { return &read(notificationsProvider.ref()); }

bool MessagesNotifier::_isActiveChannel() { return _notifications()->value().activeChannelId == channelId(); }

void MessagesNotifier::build()
{
    const std::optional<QString> user = watchSignedInUserId(*this);
    _hasMore = true;
    _loadingMore = false;
    _flights.clear();
    _currency.rebuilt();
    _withdrawn.clear();
    // An acknowledgement of the last build still travelling neither holds back nor is followed
    // by one of this build.
    _acking = false;
    _ackNext.reset();
    _arrivals.clear();
    // What one build showed never shows under the next (another account's messages above all).
    _state = state::AsyncValue<MessageList>::loading();
    _advance(0);
    _typing.writeTo(&read(typingUsersProvider(channelId())));
    // Names typing at a rebuild would otherwise stay, their timers gone.
    onDispose([this] { _typing.clear(); });
    const bool userChanged = _builtFor != user;
    _builtFor = user;
    _dormant = false;
    if (!user) {
        _state = state::AsyncValue<MessageList>::data({});
        _advance(0);
        return;
    }
    // Kept from the previous account's run: its page, its topic and its catch-ups are not
    // this account's work. It waits, loading, until a screen opens the channel again.
    if (userChanged && _servedUser && *_servedUser != *user) {
        _dormant = true;
        return;
    }
    _servedUser = user;
    _loadFirstPage(FirstPage::opening);
}

QCoro::Task<MessagesNotifier::Page> MessagesNotifier::_fetchPage(std::optional<QString> before)
{
    const ApiResponse answer = co_await _api()->send(message_endpoints::page(channelId(), kPageSize, before));
    MessageList page = answerList<Message>(answer, "messages", [](const QJsonValue& v) {
        if (!v.isObject()) {
            throw std::runtime_error("a message of the page is not an object");
        }
        return Message::fromJson(v.toObject(), Message::Dates::lenient);
    });
    co_return Page{std::move(page), answer.object().value(QStringLiteral("has_more")).toBool(false)};
}

QCoro::Task<> MessagesNotifier::_loadFirstPage(FirstPage why)
{
    const std::shared_ptr<RealtimeManager> realtime = _realtime();
    for (int attempt = 0;; ++attempt) {
        const ListCurrency::Stamp asked = _currency.askFirstPage();
        auto flight = std::make_shared<FlightJournal>();
        _flights.push_back(flight);
        std::optional<Page> page;
        std::exception_ptr failure;
        try {
            page = co_await _fetchPage(std::nullopt);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!asked.current()) {
            co_return;
        }
        std::erase(_flights, flight);
        if (page) {
            if (!_currency.claimFirstPage(asked)) {
                co_return;
            }
            _hasMore = page->second;
            const std::optional<QString> newestBefore = newestConfirmedId(_current());
            // A message sent while the page was on its way stays on top of it.
            _publish(mergeFreshPage(_current(), _withoutWithdrawn(page->first), *flight));
            if (why == FirstPage::opening) {
                _follow();
                // Only the channel on screen is read: a rebuild after a sign-in must not mark
                // every channel that was open before as read.
                if (const auto newest = newestConfirmedId(page->first); newest && _isActiveChannel()) {
                    _ackChannel(*newest);
                }
            } else if (const auto newest = newestConfirmedId(_current());
                       newest && newest != newestBefore && _isActiveChannel()) {
                // What arrived while the connection was away is read too when the channel is on screen.
                _ackChannel(*newest);
            }
            co_return;
        }
        if (why == FirstPage::opening) {
            _state = _state.withError(failure);
            _advance(0);
            notifyChanged();
            co_return;
        }
        if (failedStatus(failure) == 404) {
            // The channel is gone: its topic is left and no later return of the connection
            // asks for it again, until the list is built anew.
            if (const auto unfollow = std::exchange(_unfollow, {})) {
                unfollow();
            }
            co_return;
        }
        // What was posted during the outage is only in this page: a failed fetch is tried
        // again at the connection's pace.
        if (!_currency.newestAsked(asked) || !mayPassWhenRepeated(failure)) {
            co_return;
        }
        co_await QCoro::sleepFor(realtime->backoff(attempt));
        // The holder is looked at only once the stamp knows it is there.
        if (!asked.current() || !_currency.newestAsked(asked)) {
            co_return;
        }
    }
}

void MessagesNotifier::_follow()
{
    const std::shared_ptr<RealtimeManager> realtime = _realtime();
    const QString topic = QStringLiteral("channel:") + channelId();
    realtime->joinTopic(topic);
    // Each registration here is undone at the next disposal; until then it serves this build only.
    const ListCurrency::Stamp build = _currency.stamp();
    const RealtimeManager::Unsubscribe unsubscribe = realtime->subscribe(topic, [this, build](const RealtimeMessage& m) {
        if (build.current()) {
            _onChannelEvent(m);
        }
    });
    // Each confirmed join of the channel is followed by a fresh first page: a message posted
    // before the join took effect reaches this client through no event, only through a page.
    // That holds for the first join, made once the first page is shown (a message posted
    // between that page and the join), and for every join sent again after a reconnect (the
    // messages of the outage). Refetching as soon as the socket opens could read the page
    // before the join took effect and lose one. After a reconnect, a channel no screen shows
    // waits for the next screen that does: the topic keeps its list growing meanwhile and the
    // user's topic its unread count.
    auto catchUp = [this, build] {
        if (build.current()) {
            _loadFirstPage(FirstPage::catchUp);
        }
    };
    const auto joinedFirst = connect(realtime.get(), &RealtimeManager::topicJoined, this,
                                     [topic, catchUp](const QString& joined) {
                                         if (joined == topic) {
                                             catchUp();
                                         }
                                     });
    const auto joinedAgain = connect(realtime.get(), &RealtimeManager::topicRejoined, this,
                                     [this, topic, catchUp](const QString& joined) {
                                         if (joined == topic) {
                                             refetchWhenWatched(catchUp);
                                         }
                                     });
    const auto heard = connect(realtime.get(), &RealtimeManager::framesHeard, this, [this, build] {
        if (build.current()) {
            _applyArrivals();
        }
    });
    const QPointer<NotificationsNotifier> notifications = _notifications();
    const QString id = channelId();
    _unfollow = [realtime, topic, unsubscribe, joinedFirst, joinedAgain, heard] {
        unsubscribe();
        realtime->leaveTopic(topic);
        QObject::disconnect(joinedFirst);
        QObject::disconnect(joinedAgain);
        QObject::disconnect(heard);
    };
    onDispose([this, notifications, id] {
        if (const auto unfollow = std::exchange(_unfollow, {})) {
            unfollow();
        }
        _arrivals.clear();
        _typing.stopTimers();
        if (notifications) {
            notifications->clearActiveChannel(id);
        }
    });
}

void MessagesNotifier::_ackChannel(const QString& messageId)
{
    if (messageId.startsWith(optimisticId({}))) {
        return;
    }
    // A burst of messages in the open channel asks for one acknowledgement each: only the
    // newest one waiting when the last answer comes is sent.
    if (_acking) {
        _ackNext = messageId;
        return;
    }
    _sendAck(messageId);
}

QCoro::Task<> MessagesNotifier::_sendAck(QString messageId)
{
    const ListCurrency::Stamp asked = _currency.stamp();
    _acking = true;
    try {
        co_await _api()->send(message_endpoints::acknowledge(channelId(), messageId));
    } catch (...) {
        // A lost acknowledgement only leaves the channel counted unread; the next one mends it.
    }
    if (!asked.current()) {
        co_return;
    }
    _acking = false;
    if (std::optional<QString> next = std::exchange(_ackNext, std::nullopt)) {
        _sendAck(*next);
    }
}

void MessagesNotifier::markRead()
{
    if (_dormant) {
        // Opened on screen: now it is this account's list.
        invalidateSelf();
    }
    NotificationsNotifier* n = _notifications();
    n->clearChannelUnread(channelId());
    n->clearDmUnread(channelId());
    n->setActiveChannel(channelId());
    if (const MessageList* list = valueOrNull()) {
        if (const auto newest = newestConfirmedId(*list)) {
            _ackChannel(*newest);
        }
    }
}

QCoro::Task<> MessagesNotifier::loadMore()
{
    if (!_hasMore || _loadingMore) {
        co_return;
    }
    _loadingMore = true;
    const std::optional<QString> oldest = oldestConfirmedId(_current());
    if (!oldest) {
        _loadingMore = false;
        co_return;
    }
    const ListCurrency::Stamp asked = _currency.stamp();
    Page page;
    try {
        page = co_await _fetchPage(oldest);
    } catch (...) {
        if (asked.current()) {
            _loadingMore = false;
        }
        throw;
    }
    if (!asked.current()) {
        co_return;
    }
    _loadingMore = false;
    // A fresh first page came meanwhile: this older page would leave a gap under it.
    if (!_currency.sameFirstPage(asked)) {
        co_return;
    }
    _hasMore = page.second;
    _publish(withOlderPage(_current(), _withoutWithdrawn(page.first)));
}

QCoro::Task<> MessagesNotifier::sendMessage(QString content, std::optional<QString> replyToId)
{
    const QString nonce = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const User* user = signedInUser(read(authStateProvider.ref()));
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
    MessageList list = _current();
    list.prepend(std::move(entry));
    _publish(std::move(list));
    co_await _post(nonce, content, replyToId);
}

QCoro::Task<> MessagesNotifier::retryMessage(QString nonce)
{
    const MessageList list = _current();
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const Message& m) { return m.nonce == nonce; });
    if (it == list.cend()) {
        co_return;
    }
    const Message entry = *it;
    _publish(markNonce(list, nonce, false, false));
    co_await _post(nonce, entry.content, entry.replyToId);
}

QCoro::Task<> MessagesNotifier::_post(QString nonce, QString content, std::optional<QString> replyToId)
{
    const ListCurrency::Stamp asked = _currency.stamp();
    std::optional<ApiResponse> answer;
    try {
        answer = co_await _api()->send(message_endpoints::post(channelId(), content, nonce, replyToId));
    } catch (...) {
    }
    if (!asked.current()) {
        co_return;
    }
    if (!answer) {
        // Only what is still on its way failed: a copy the realtime event confirmed
        // meanwhile must not offer a retry that would post it twice.
        _publish(markNonce(_current(), nonce, true, true));
        co_return;
    }
    _applyPostResponse(nonce, answer->data);
}

void MessagesNotifier::_applyPostResponse(const QString& nonce, const QJsonValue& body)
{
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
    if (_takeWithdrawn(confirmed)) {
        return;
    }
    if (auto list = withPostAnswer(_current(), nonce, confirmed)) {
        _note(&FlightJournal::arrived, confirmed.id);
        _publish(std::move(*list));
    }
}

void MessagesNotifier::dismissFailedMessage(const QString& nonce)
{
    MessageList list = _current();
    list.removeIf([&](const Message& m) { return m.nonce == nonce; });
    _publish(std::move(list));
}

void MessagesNotifier::withdrawMessage(const QString& nonce)
{
    MessageList list = _current();
    // The backend's copy may have replaced the entry since the user chose.
    std::optional<Message> confirmed;
    for (const Message& m : list) {
        if (m.nonce == nonce && isConfirmed(m)) {
            confirmed = m;
        }
    }
    list.removeIf([&](const Message& m) { return m.nonce == nonce; });
    _withdrawn.insert(nonce, false);
    _publish(std::move(list));
    if (confirmed) {
        _takeWithdrawn(*confirmed);
    }
}

bool MessagesNotifier::_takeWithdrawn(const Message& message)
{
    if (!message.nonce || !_withdrawn.contains(*message.nonce)) {
        return false;
    }
    if (!_withdrawn.value(*message.nonce)) {
        _withdrawn.insert(*message.nonce, true);
        _deleteWithdrawn(message);
    }
    return true;
}

MessageList MessagesNotifier::_withoutWithdrawn(MessageList page)
{
    if (!_withdrawn.isEmpty()) {
        page.removeIf([this](const Message& m) { return _takeWithdrawn(m); });
    }
    return page;
}

QCoro::Task<> MessagesNotifier::_deleteWithdrawn(Message copy)
{
    const ListCurrency::Stamp asked = _currency.stamp();
    std::exception_ptr failure;
    try {
        co_await _api()->send(message_endpoints::remove(copy.id));
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone already, or nobody left to tell.
    if (!failure || failedStatus(failure) == 404 || !asked.current()) {
        co_return;
    }
    // The backend keeps it: listed again, so the user sees that it is still there.
    qCDebug(lcMessages).noquote() << QStringLiteral("[Messages] a withdrawn message could not be deleted");
    _withdrawn.remove(*copy.nonce);
    _publish(withIncoming(_current(), copy));
}

QCoro::Task<> MessagesNotifier::editMessage(QString content, QString messageId)
{
    requireConfirmedId(messageId);
    co_await _api()->send(message_endpoints::edit(messageId, content));
}

QCoro::Task<> MessagesNotifier::deleteMessage(QString messageId)
{
    requireConfirmedId(messageId);
    co_await _api()->send(message_endpoints::remove(messageId));
}

QCoro::Task<> MessagesNotifier::toggleReaction(QString emoji, QString messageId)
{
    requireConfirmedId(messageId);
    co_await _api()->send(message_endpoints::toggleReaction(messageId, emoji));
}

void MessagesNotifier::sendTyping()
{
    _realtime()->push(QStringLiteral("channel:") + channelId(), QStringLiteral("typing"), {});
}

std::optional<QString> serverOfChannel(state::Container& container, const QString& channelId)
{
    const Channel* channel = container.read(channelCacheProvider.ref()).value().find(channelId);
    if (!channel) {
        return std::nullopt;
    }
    if (channel->serverId) {
        return channel->serverId;
    }
    return container.read(selectedServerIdProvider.ref()).value();
}

MessagesNotifier::Submission MessagesNotifier::submit(const QString& text)
{
    auto done = []() -> QCoro::Task<> { co_return; };
    auto& editing = read(editingMessageProvider(channelId()));
    if (const std::optional<Message> edited = editing.value()) {
        editing.set(std::nullopt);
        return {SubmitKind::edit, editMessage(text, edited->id)};
    }
    const ComposedSend composed = classifySend(text);
    std::optional<QString> server;
    if (composed.kind == SendKind::serverCommand) {
        server = serverOfChannel(container(), channelId());
        if (!server) {
            return {SubmitKind::needsServer, done()};
        }
    }
    auto& replying = read(replyingToProvider(channelId()));
    const std::optional<QString> target = replying.value() ? std::optional(replying.value()->id) : std::nullopt;
    replying.set(std::nullopt);
    switch (composed.kind) {
    case SendKind::ai:
        sendMessage(QStringLiteral("/ai ") + composed.argument, target);
        return {SubmitKind::aiQuestion, _askAi(composed.argument)};
    case SendKind::dev:
        sendMessage(QStringLiteral("/dev ") + composed.argument, target);
        return {SubmitKind::agentTask, _startAgent(composed.argument)};
    case SendKind::serverCommand:
        sendMessage(text, target);
        return {SubmitKind::serverCommand, _runServerCommand(*server, text)};
    case SendKind::message:
        break;
    }
    sendMessage(text, target);
    return {SubmitKind::message, done()};
}

QCoro::Task<> MessagesNotifier::_askAi(QString prompt)
{
    // The answer comes as a message of the channel; this request only asks.
    co_await _api()->send(message_endpoints::askAi(channelId(), prompt));
}

QCoro::Task<> MessagesNotifier::_startAgent(QString prompt)
{
    const auto agent = read(agentActionsProvider.ref()).value();
    co_await agent->start(channelId(), prompt);
}

QCoro::Task<> MessagesNotifier::_runServerCommand(QString serverId, QString text)
{
    const ServerCommand command = splitServerCommand(text);
    co_await _api()->send(message_endpoints::runServerCommand(serverId, channelId(), command.command, command.args));
}

void MessagesNotifier::_onChannelEvent(const RealtimeMessage& message)
{
    const QString& event = message.event;
    if (event == QLatin1String("new_message")) {
        _handleNewMessage(message.payload);
    } else if (event == QLatin1String("message_updated")) {
        _handleMessageUpdated(message.payload);
    } else if (event == QLatin1String("message_deleted")) {
        _handleMessageDeleted(message.payload);
    } else if (event == QLatin1String("reaction_updated")) {
        _handleReactionUpdated(message.payload);
    } else if (event == QLatin1String("typing")) {
        _handleTyping(message.payload);
    }
}

void MessagesNotifier::_handleNewMessage(const QJsonObject& payload)
{
    const Message incoming = Message::fromJson(payload);
    if (_takeWithdrawn(incoming)) {
        return;
    }
    bool added = false;
    if (_isNewOnTop(incoming)) {
        // What withIncoming does with a message new to the list, without walking the list;
        // a burst of them makes one change of the list per run of frames, not one each.
        _arrivals.prepend(incoming);
        _listedIds.insert(incoming.id);
        added = true;
    } else {
        _publish(withIncoming(_current(), incoming, &added));
    }
    _note(&FlightJournal::arrived, incoming.id);
    if (added && incoming.type == MessageType::system) {
        _notifications()->showToast(incoming.content);
    }
    if (_isActiveChannel()) {
        _ackChannel(incoming.id);
    }
}

void MessagesNotifier::_handleMessageUpdated(const QJsonObject& payload)
{
    const Message updated = Message::fromJson(payload);
    MessageList list = _current();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == updated.id) {
            list.replace(i, updated);
        }
    }
    _note(&FlightJournal::changed, updated.id);
    _publish(std::move(list));
}

void MessagesNotifier::_handleMessageDeleted(const QJsonObject& payload)
{
    const QString id = readText(payload, "id");
    MessageList list = _current();
    list.removeIf([&](const Message& m) { return m.id == id; });
    _note(&FlightJournal::deleted, id);
    _publish(std::move(list));
}

void MessagesNotifier::_handleReactionUpdated(const QJsonObject& payload)
{
    const QJsonValue rawId = payload.value(QStringLiteral("message_id"));
    QString id;
    if (rawId.isString()) {
        id = rawId.toString();
    } else if (rawId.isDouble()) {
        id = QString::number(qint64(rawId.toDouble()));
    } else {
        throw std::runtime_error("the reaction update names no message");
    }
    QList<Reaction> reactions;
    for (const QJsonValue& v : payload.value(QStringLiteral("reactions")).toArray()) {
        reactions.append(Reaction::fromJson(v.toObject()));
    }
    MessageList list = _current();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id) {
            list.replace(i, list.at(i).copyWith({.reactions = reactions}));
        }
    }
    _note(&FlightJournal::changed, id);
    _publish(std::move(list));
}

void MessagesNotifier::_handleTyping(const QJsonObject& payload)
{
    const QString name = readText(payload, "username");
    const User* user = signedInUser(read(authStateProvider.ref()));
    // The own name never shows: the others' typing line is for the others.
    if (user && user->username == name) {
        return;
    }
    _typing.heard(name, read(messagingTimingsProvider.ref()).value().typingExpiry);
}

} // namespace ostrim
