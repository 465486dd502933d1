#pragma once

#include <QSignalSpy>
#include <QTest>

#include "core/network/realtime_frame.h"
#include "features/messages/message_holders.h"
#include "features/messages/messages_notifier.h"
#include "features/servers/servers_fixture.h"
#include "tools/devbackend/dev_messages.h"

namespace ostrim::testing {

// A signed-in account that is a member of one server with one text channel, typing timers
// in milliseconds, and the messages module at hand.
template <class Base>
struct MessagesFixtureOn : Base {
    using Base::account;
    using Base::backend;
    using Base::c;
    using Base::other;
    using Base::realtime;
    using Base::servers;
    using Base::signIn;
    QString serverId;
    QString channelId;

    explicit MessagesFixtureOn(bool signInNow = true)
    {
        using namespace std::chrono_literals;
        c.overrideProvider(messagingTimingsProvider.ref(), [] {
            return std::make_unique<state::StateHolder<MessagingTimings>>(
                [](auto&) { return MessagingTimings{60ms, 40ms}; });
        });
        serverId = servers().addServer(account.id, QStringLiteral("Team"));
        const QString category = servers().addCategory(serverId, QStringLiteral("Text"));
        channelId = servers().addChannel(serverId, category, QStringLiteral("general"));
        if (signInNow) {
            signIn();
        }
    }

    dev::MessagesModule& messages() { return backend.template module<dev::MessagesModule>(); }
    MessagesNotifier& list() { return c.read(messagesProvider(channelId)); }
    QString topic() const { return QStringLiteral("channel:") + channelId; }

    // The list once it has data (the first page has arrived).
    MessageList loaded()
    {
        if (!QTest::qWaitFor([this] { return list().state().isData(); }, 10000)) {
            qFatal("the first page did not arrive");
        }
        return *list().valueOrNull();
    }
    // The list once its channel is joined and the page fetched after that first join has
    // arrived: nothing of the opening is still on its way.
    MessageList opened()
    {
        QSignalSpy published(&list(), &state::Holder::changed);
        const bool shown = list().state().isData();
        const QString pages = QStringLiteral("/channels/") + channelId + QStringLiteral("/messages");
        // Both pages answered, and both shown (the answer reaches the list a moment later).
        if (!QTest::qWaitFor(
                [&] {
                    return joined() && requests(QStringLiteral("GET"), pages) >= 2 && this->allAnswered()
                           && published.count() >= (shown ? 1 : 2);
                },
                // Generous: a channel of megabytes takes seconds to serve and read on a loaded
                // machine, and the wait ends as soon as both pages are in.
                30000)) {
            qFatal("the channel was not joined and fetched again");
        }
        return current();
    }
    MessageList current() { return list().valueOrNull() ? *list().valueOrNull() : MessageList{}; }
    QStringList contents()
    {
        QStringList out;
        for (const Message& m : current()) {
            out << m.content;
        }
        return out;
    }
    bool joined() const { return backend.joinedTopics().contains(topic()); }

    // A frame as if the backend had sent it on the channel's topic.
    void deliver(const QString& event, const QJsonObject& payload)
    {
        realtime().receiveFrame(RealtimeFrame::encode(QJsonValue::Null, QJsonValue::Null, topic(), event, payload));
    }
    // A message object as the backend writes it.
    QJsonObject wire(const QString& id, const QString& content, const QJsonValue& nonce = QJsonValue::Null,
                     const QString& type = QStringLiteral("defaultMsg")) const
    {
        return {{"id", id},
                {"channel_id", channelId},
                {"author_id", other.id},
                {"content", content},
                {"type", type},
                {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                {"author_username", other.username},
                {"author_display_name", other.displayName},
                {"nonce", nonce}};
    }
    // Requests of a method whose path under "/api" contains `part`.
    int requests(const QString& method, const QString& part) const { return backend.count(method, part); }
};

using MessagesFixture = MessagesFixtureOn<ServersFixture>;

} // namespace ostrim::testing
