#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QTest>

#include "core/network/api_failure.h"
#include "features/auth/session_fixture.h"
#include "features/servers/servers_notifier.h"
#include "features/servers/user_presence.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_store.h"

namespace ostrim::testing {

// The HTTP status `run` failed with; 0 when it threw something that is no answer of the
// backend, and nothing when it did not fail.
inline std::optional<int> failureStatus(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ApiFailure& failure) {
        return failure.status();
    } catch (const std::exception&) {
        return 0;
    }
    return std::nullopt;
}

// A signed-out session against the local backend with the servers module at hand, and a
// second account for the tests that switch users.
struct ServersFixture : SessionFixture {
    dev::DevBackend::Account other = backend.createUser(QStringLiteral("bo@example.com"), QStringLiteral("bo"),
                                                        QStringLiteral("battery staple"), QStringLiteral("Bo"));

    ServersFixture() { settled(); }

    dev::ServersModule& servers() { return backend.module<dev::ServersModule>(); }
    ServersNotifier& serverList() { return c.read(serversProvider.ref()); }
    PresenceMap presence() { return c.read(userPresenceProvider.ref()).value(); }

    void signIn(const dev::DevBackend::Account& who)
    {
        syncWait(auth().login(who.email, who.password));
        QTRY_VERIFY(backend.joinedTopics().contains(QStringLiteral("user:") + who.id));
        QTRY_COMPARE(realtime().state(), ConnectionState::connected);
    }
    void signIn() { signIn(account); }
    void switchTo(const dev::DevBackend::Account& who)
    {
        syncWait(auth().logout());
        signIn(who);
    }

    // The server list once it is neither loading nor empty of a value.
    QList<Server> loadedServers()
    {
        if (!QTest::qWaitFor([this] { return !serverList().state().isLoading(); }, 10000)) {
            qFatal("the server list did not settle");
        }
        const QList<Server>* list = serverList().valueOrNull();
        return list ? *list : QList<Server>{};
    }
    static QStringList namesOf(const QList<Server>& servers)
    {
        QStringList names;
        for (const Server& s : servers) {
            names << s.name;
        }
        return names;
    }

    // Returns once the backend delivers the topic to this client: a holder built anew leaves
    // the topic and joins it again, and an event sent between the two is lost, so markers are
    // sent until one comes back.
    void awaitDelivery(const QString& topic)
    {
        bool marker = false;
        auto unsubscribe = realtime().subscribe(topic, [&](const RealtimeMessage& m) {
            marker = marker || m.event == QLatin1String("test_marker");
        });
        for (int tries = 0; tries < 100; ++tries) {
            backend.publish(topic, QStringLiteral("test_marker"), {});
            if (QTest::qWaitFor([&] { return marker; }, 100)) {
                break;
            }
        }
        QVERIFY2(marker, qPrintable(topic + QStringLiteral(" is not delivered")));
        unsubscribe();
    }
    // Publishes on a topic and returns once the client has handled it: a marker sent right
    // after arrives later on the same socket.
    void publishAndSettle(const QString& topic, const QString& event, const QJsonObject& payload = {})
    {
        bool marker = false;
        auto unsubscribe = realtime().subscribe(topic, [&](const RealtimeMessage& m) {
            marker = marker || m.event == QLatin1String("test_marker");
        });
        backend.publish(topic, event, payload);
        backend.publish(topic, QStringLiteral("test_marker"), {});
        QTRY_VERIFY(marker);
        unsubscribe();
        settle();
    }
    // The body of the last request of this method to exactly this path.
    QJsonObject lastBody(const QString& method, const QString& path) const
    {
        const QList<dev::RecordedRequest> requests = backend.requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->method == method && it->path == path) {
                return it->body.toObject();
            }
        }
        return {};
    }
    // Every request the backend received has been answered (a delayed one too).
    // A stretch in which nothing more may happen: a request that a handled event started
    // would reach the backend within it. Only for what must NOT happen (a count that stays,
    // a state that is not undone); what is to happen is waited for by its own condition.
    static void settle() { QTest::qWait(60); }

    // Drops the connection and waits for its return. The client may not have noticed the
    // drop yet when the backend has, and then still shows the old connection as connected:
    // only its own announcement of a new connection counts.
    void reconnect()
    {
        QObject scope;
        bool returned = false;
        QObject::connect(&realtime(), &RealtimeManager::connectionState, &scope, [&returned](ConnectionState s) {
            returned = returned || s == ConnectionState::connected;
        });
        backend.dropAllSockets();
        QTRY_COMPARE(backend.socketCount(), 0);
        QTRY_VERIFY(returned);
        QTRY_COMPARE(realtime().state(), ConnectionState::connected);
        settle();
    }
};

} // namespace ostrim::testing
