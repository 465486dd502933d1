#include "features/messages/channel_events.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <QJsonArray>
#include <QPointer>

#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "features/auth/signed_in_user.h"
#include "features/messages/loaded_messages.h"
#include "features/messages/message_holders.h"
#include "features/messages/message_list_ops.h"
#include "features/messages/message_outbox.h"
#include "features/messages/read_acknowledgement.h"
#include "features/notifications/notifications_notifier.h"
#include "shared/models/user.h"

namespace ostrim {

namespace {

QString readText(const QJsonObject& payload, const char* key)
{
    const QJsonValue v = payload.value(QLatin1String(key));
    if (!v.isString()) {
        throw std::runtime_error(std::string("the event has no text \"") + key + "\"");
    }
    return v.toString();
}

} // namespace

ChannelEvents::ChannelEvents(state::Holder& holder, LoadedMessages& list, const ListCurrency& currency,
                             MessageOutbox& outbox, ReadAcknowledgement& acks, std::function<void()> catchUp)
    : _holder(holder), _list(list), _currency(currency), _outbox(outbox), _acks(acks), _catchUp(std::move(catchUp))
{ }

void ChannelEvents::restart(state::StateHolder<QStringList>* typing)
{
    _typing.writeTo(typing);
    // Names typing at a rebuild would otherwise stay, their timers gone.
    _holder.onDispose([this] { _typing.clear(); });
}

void ChannelEvents::follow()
{
    const std::shared_ptr<RealtimeManager> realtime = _holder.read(realtimeManagerProvider.ref()).value();
    const QString topic = QStringLiteral("channel:") + _holder.arg();
    realtime->joinTopic(topic);
    // Each registration here is undone at the next disposal; until then it serves this build only.
    const ListCurrency::Stamp build = _currency.stamp();
    const RealtimeManager::Unsubscribe unsubscribe = realtime->subscribe(topic, [this, build](const RealtimeMessage& m) {
        if (build.current()) {
            onChannelEvent(m);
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
            _catchUp();
        }
    };
    const auto joinedFirst =
        QObject::connect(realtime.get(), &RealtimeManager::topicJoined, &_holder, [topic, catchUp](const QString& joined) {
            if (joined == topic) {
                catchUp();
            }
        });
    const auto joinedAgain = QObject::connect(realtime.get(), &RealtimeManager::topicRejoined, &_holder,
                                              [this, topic, catchUp](const QString& joined) {
                                                  if (joined == topic) {
                                                      _holder.refetchWhenWatched(catchUp);
                                                  }
                                              });
    const auto heard = QObject::connect(realtime.get(), &RealtimeManager::framesHeard, &_holder, [this, build] {
        if (build.current()) {
            _list.applyArrivals();
        }
    });
    const QPointer<NotificationsNotifier> notifications = &_holder.read(notificationsProvider.ref());
    const QString id = _holder.arg();
    _unfollow = [realtime, topic, unsubscribe, joinedFirst, joinedAgain, heard] {
        unsubscribe();
        realtime->leaveTopic(topic);
        QObject::disconnect(joinedFirst);
        QObject::disconnect(joinedAgain);
        QObject::disconnect(heard);
    };
    _holder.onDispose([this, notifications, id] {
        unfollow();
        _list.dropArrivals();
        _typing.stopTimers();
        if (notifications) {
            notifications->clearActiveChannel(id);
        }
    });
}

void ChannelEvents::unfollow()
{
    if (const auto unfollow = std::exchange(_unfollow, {})) {
        unfollow();
    }
}

void ChannelEvents::onChannelEvent(const RealtimeMessage& message)
{
    const QString& event = message.event;
    if (event == QLatin1String("new_message")) {
        newMessage(message.payload);
    } else if (event == QLatin1String("message_updated")) {
        messageUpdated(message.payload);
    } else if (event == QLatin1String("message_deleted")) {
        messageDeleted(message.payload);
    } else if (event == QLatin1String("reaction_updated")) {
        reactionUpdated(message.payload);
    } else if (event == QLatin1String("typing")) {
        typing(message.payload);
    }
}

void ChannelEvents::newMessage(const QJsonObject& payload)
{
    const Message incoming = Message::fromJson(payload);
    if (_outbox.takeWithdrawn(incoming)) {
        return;
    }
    bool added = false;
    if (_list.isNewOnTop(incoming)) {
        _list.arrive(incoming);
        added = true;
    } else {
        _list.publish(withIncoming(_list.current(), incoming, &added));
    }
    _list.note(&FlightJournal::arrived, incoming.id);
    if (added && incoming.type == MessageType::system) {
        _holder.read(notificationsProvider.ref()).showToast(incoming.content);
    }
    _acks.acknowledgeIfShown(incoming.id);
}

void ChannelEvents::messageUpdated(const QJsonObject& payload)
{
    const Message updated = Message::fromJson(payload);
    MessageList list = _list.current();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == updated.id) {
            list.replace(i, updated);
        }
    }
    _list.note(&FlightJournal::changed, updated.id);
    _list.publish(std::move(list));
}

void ChannelEvents::messageDeleted(const QJsonObject& payload)
{
    const QString id = readText(payload, "id");
    MessageList list = _list.current();
    list.removeIf([&](const Message& m) { return m.id == id; });
    _list.note(&FlightJournal::deleted, id);
    _list.publish(std::move(list));
}

void ChannelEvents::reactionUpdated(const QJsonObject& payload)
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
    MessageList list = _list.current();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id) {
            list.replace(i, list.at(i).copyWith({.reactions = reactions}));
        }
    }
    _list.note(&FlightJournal::changed, id);
    _list.publish(std::move(list));
}

void ChannelEvents::typing(const QJsonObject& payload)
{
    const QString name = readText(payload, "username");
    const User* user = signedInUser(_holder.container());
    // The own name never shows: the others' typing line is for the others.
    if (user && user->username == name) {
        return;
    }
    _typing.heard(name, _holder.read(messagingTimingsProvider.ref()).value().typingExpiry);
}

} // namespace ostrim
