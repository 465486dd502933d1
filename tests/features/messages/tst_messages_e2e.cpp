// Two clients in one channel of the local backend: what one sends appears exactly once in
// both, also when the backend drops every connection in the middle of a burst.

#include <algorithm>
#include <map>

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include "core/network/api_client_provider.h"
#include "core/network/backend_fixture.h"
#include "core/network/fault_proxy.h"
#include "core/network/network_config.h"
#include "core/network/realtime_providers.h"
#include "core/state/state.h"
#include "core/storage/memory_secure_store.h"
#include "core/storage/sync_wait.h"
#include "core/storage/token_storage_provider.h"
#include "features/auth/auth_notifier.h"
#include "features/messages/messages_notifier.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_messages.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

// One signed-in client with its own container, credential store and connection.
struct Client {
    MemoryPlainStore plain;
    std::shared_ptr<TokenStorage> storage =
        std::make_shared<TokenStorage>(std::make_unique<MemorySecureStore>(), [this]() -> PlainStore& { return plain; });
    state::Container c;

    // `reconnectPace` is the first wait before a reconnect, and so of each catch-up retry.
    // `via` stands between the client and the backend when given. `heartbeat`, when given,
    // replaces the realtime heartbeat's interval and, three times it, the wait for its reply.
    Client(dev::DevBackend& backend, const dev::DevBackend::Account& account,
           std::chrono::milliseconds reconnectPace = std::chrono::milliseconds(10), testing::FaultProxy* via = nullptr,
           std::optional<std::chrono::milliseconds> heartbeat = std::nullopt)
    {
        using namespace std::chrono_literals;
        auto tokens = storage;
        c.overrideProvider(tokenStorageProvider.ref(), [tokens] {
            return std::make_unique<state::StateHolder<std::shared_ptr<TokenStorage>>>([tokens](auto&) { return tokens; });
        });
        const Endpoints endpoints{via ? via->apiBase() : backend.apiBase(), via ? via->websocketUrl() : backend.websocketUrl()};
        c.overrideProvider(endpointsProvider.ref(), [endpoints] {
            return std::make_unique<state::StateHolder<Endpoints>>([endpoints](auto&) { return endpoints; });
        });
        NetworkTimings timings;
        timings.reconnectBase = reconnectPace;
        timings.reconnectCap = std::max(reconnectPace, 40ms);
        if (heartbeat) {
            timings.heartbeatInterval = *heartbeat;
            timings.heartbeatReplyTimeout = *heartbeat * 3;
        }
        c.overrideProvider(networkTimingsProvider.ref(), [timings] {
            return std::make_unique<state::StateHolder<NetworkTimings>>([timings](auto&) { return timings; });
        });
        syncWait(c.read(authStateProvider.ref()).login(account.email, account.password));
    }

    RealtimeManager& realtime() { return *c.read(realtimeManagerProvider.ref()).value(); }
    // The channel's list, on this client's screen from its first look on (a channel not
    // shown is caught up only once it is shown again).
    MessagesNotifier& list(const QString& channelId)
    {
        if (!screens.contains(channelId)) {
            screens.emplace(channelId, c.watch(messagesProvider(channelId)));
        }
        return c.read(messagesProvider(channelId));
    }
    std::map<QString, state::Watch> screens;
    MessageList messages(const QString& channelId)
    {
        const MessageList* l = list(channelId).valueOrNull();
        return l ? *l : MessageList{};
    }
    // Posts as this account over REST alone: no list of the channel, no topic joined.
    void post(const QString& channelId, const QString& content)
    {
        const auto api = c.read(apiClientProvider.ref()).value();
        syncWait(api->post(QStringLiteral("/channels/") + channelId + QStringLiteral("/messages"),
                           QJsonObject{{"content", content}, {"nonce", QUuid::createUuid().toString(QUuid::WithoutBraces)}}));
    }
};

// Two accounts in one text channel of a backend without demo data.
struct Room {
    static dev::DevBackendOptions defaults()
    {
        dev::DevBackendOptions options;
        options.demoData = false;
        options.testControls = true; // the request log
        return options;
    }
    dev::DevBackend backend;
    dev::DevBackend::Account ada;
    dev::DevBackend::Account bo;
    QString id;

    explicit Room(dev::DevBackendOptions options = defaults()) : backend(options)
    {
        if (!backend.start()) {
            qFatal("the local backend did not start");
        }
        ada = backend.createUser("ada@example.com", "ada", "correct horse", "Ada");
        bo = backend.createUser("bo@example.com", "bo", "battery staple", "Bo");
        auto& servers = backend.module<dev::ServersModule>();
        const QString server = servers.addServer(ada.id, "Team");
        servers.addMember(server, bo.id);
        id = servers.addChannel(server, servers.addCategory(server, "Text"), "general");
    }
    QString pagePath() const { return QStringLiteral("/channels/") + id + QStringLiteral("/messages"); }
    int pageRequests() const { return backend.count(QStringLiteral("GET"), pagePath()); }
    bool allAnswered() const { return testing::allAnswered(backend); }
};

QStringList idsOf(const MessageList& list)
{
    QStringList ids;
    for (const Message& m : list) {
        ids << m.id;
    }
    return ids;
}

// Every text of `expected` exactly once among the confirmed entries, and no entry of this
// client still pending.
bool eachOnce(const MessageList& list, const QStringList& expected)
{
    QMap<QString, int> seen;
    for (const Message& m : list) {
        if (isPending(m)) {
            return false;
        }
        ++seen[m.content];
    }
    return std::all_of(expected.cbegin(), expected.cend(), [&](const QString& t) { return seen.value(t) == 1; });
}

} // namespace

class MessagesEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first page leaves the backend, another account posts, and only then is the channel
    // joined: that message reaches the list through no event, only through a later page.
    void aMessagePostedWhileTheFirstPageTravelsShowsOnce()
    {
        Room channel;
        Client sender(channel.backend, channel.ada);
        dev::Injection late;
        late.method = QStringLiteral("GET");
        late.pathContains = channel.pagePath();
        late.status = 0;
        late.delayMs = 600;
        late.answerFirst = true;
        channel.backend.inject(late);
        Client reader(channel.backend, channel.bo);
        reader.list(channel.id);
        QTRY_COMPARE(channel.pageRequests(), 1);
        sender.post(channel.id, QStringLiteral("posted while the page travels"));
        QTRY_VERIFY(reader.list(channel.id).state().isData());
        QTRY_VERIFY_WITH_TIMEOUT(eachOnce(reader.messages(channel.id), {"posted while the page travels"}), 10000);
        // Joined by now: the next one comes by its event, once.
        sender.post(channel.id, QStringLiteral("posted after the join"));
        QTRY_VERIFY(eachOnce(reader.messages(channel.id), {"posted while the page travels", "posted after the join"}));
        QTRY_VERIFY(channel.allAnswered());
        QCOMPARE(reader.messages(channel.id).size(), 2);
    }

    // An idle reader outlives its access token and then loses its connection (the cut, or a
    // backend that stayed down longer than the token lives): the endpoint refuses that token,
    // and the messages of the other account arrive all the same, without anything done in
    // the reader. Its session ends only when the renewal is refused too.
    void messagesArriveAfterTheAccessTokenExpired_data()
    {
        QTest::addColumn<bool>("refreshRefused");
        QTest::newRow("renewed") << false;
        QTest::newRow("renewal refused") << true;
    }
    void messagesArriveAfterTheAccessTokenExpired()
    {
        QFETCH(bool, refreshRefused);
        using namespace std::chrono_literals;
        dev::DevBackendOptions options = Room::defaults();
        options.accessTokenTtlMs = 700;
        Room channel(options);
        testing::FaultProxy proxy(channel.backend.port());
        Client reader(channel.backend, channel.bo, 10ms, &proxy);
        const QString topic = QStringLiteral("channel:") + channel.id;
        QTRY_VERIFY(reader.list(channel.id).state().isData());
        QTRY_VERIFY(channel.backend.joinedTopics().contains(topic));
        QTRY_VERIFY(channel.allAnswered());

        // Idle past the token's life, then cut.
        QTest::qWait(900);
        if (refreshRefused) {
            channel.backend.revokeRefreshTokens();
        }
        QObject scope;
        bool returned = false;
        QObject::connect(&reader.realtime(), &RealtimeManager::connectionState, &scope, [&returned](ConnectionState s) {
            returned = returned || s == ConnectionState::connected;
        });
        proxy.cutAll();
        if (refreshRefused) {
            QTRY_VERIFY(reader.c.read(sessionExpiredProvider.ref()).value());
            QTRY_COMPARE(reader.realtime().state(), ConnectionState::disconnected);
            QCOMPARE(syncWait(reader.storage->getAccessToken()), std::optional<QString>());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(returned, 5000);
        QTRY_VERIFY(channel.backend.joinedTopics().contains(topic));
        Client sender(channel.backend, channel.ada);
        sender.post(channel.id, QStringLiteral("after the expiry"));
        QTRY_VERIFY_WITH_TIMEOUT(eachOnce(reader.messages(channel.id), {"after the expiry"}), 5000);
        QVERIFY(!reader.c.read(sessionExpiredProvider.ref()).value());
    }

    // The backend stops sending on the reader's socket, which stays open, and another account
    // posts meanwhile: the silence counts as a lost connection, and what was posted arrives
    // once each.
    void messagesPostedWhileTheSocketIsSilentArrive()
    {
        using namespace std::chrono_literals;
        Room channel;
        testing::FaultProxy proxy(channel.backend.port());
        Client reader(channel.backend, channel.bo, 10ms, &proxy, 30ms);
        QTRY_VERIFY(reader.list(channel.id).state().isData());
        QTRY_VERIFY(channel.backend.joinedTopics().contains(QStringLiteral("channel:") + channel.id));
        QTRY_VERIFY(channel.allAnswered());
        Client sender(channel.backend, channel.ada);
        proxy.silenceOpenConnections();
        const QStringList posted{"one", "two", "three"};
        for (const QString& text : posted) {
            sender.post(channel.id, text);
        }
        QTRY_VERIFY_WITH_TIMEOUT(eachOnce(reader.messages(channel.id), posted), 5000);
    }

    // A channel opened earlier in the run is deleted: the first return of the connection
    // learns that it is gone (unless the deletion's event has told the reader first, as it
    // may on a loaded machine), and no later one asks for it again; the live channel is
    // caught up each time.
    void aDeletedChannelIsCaughtUpNoMore()
    {
        Room channel;
        auto& servers = channel.backend.module<dev::ServersModule>();
        const QString server = channel.backend.store().channels.value(channel.id).value("server_id").toString();
        const QString gone = servers.addChannel(server, servers.addCategory(server, "More"), "gone");
        Client owner(channel.backend, channel.ada);
        Client reader(channel.backend, channel.bo);
        reader.list(channel.id);
        reader.list(gone);
        QTRY_VERIFY(channel.backend.joinedTopics().contains(QStringLiteral("channel:") + gone));
        QTRY_VERIFY(channel.allAnswered());
        syncWait(owner.c.read(apiClientProvider.ref()).value()->del(QStringLiteral("/channels/") + gone));
        const QString gonePages = QStringLiteral("/channels/") + gone + QStringLiteral("/messages");
        const int before = channel.backend.count(QStringLiteral("GET"), gonePages);
        int afterFirstReturn = 0;
        for (int cut = 1; cut <= 2; ++cut) {
            const int livePages = channel.pageRequests();
            QObject scope;
            bool returned = false;
            QObject::connect(&reader.realtime(), &RealtimeManager::connectionState, &scope,
                             [&returned](ConnectionState s) { returned = returned || s == ConnectionState::connected; });
            channel.backend.dropAllSockets();
            QTRY_VERIFY(returned);
            QTRY_VERIFY(channel.pageRequests() > livePages && channel.allAnswered());
            QTest::qWait(100); // a second catch-up of the deleted channel would be asked for by now
            if (cut == 1) {
                afterFirstReturn = channel.backend.count(QStringLiteral("GET"), gonePages);
            }
        }
        QVERIFY2(afterFirstReturn <= before + 1, qPrintable(QString::number(afterFirstReturn - before)));
        QCOMPARE(channel.backend.count(QStringLiteral("GET"), gonePages), afterFirstReturn);
    }

    // The connection drops, messages are posted while it is down, and the catch-up after the
    // reconnect is refused once: the catch-up is tried again until the messages are there.
    void messagesOfAnOutageArriveOnceThoughTheCatchUpFailedOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("502") << 502 << false;
        QTest::newRow("no answer") << 0 << true;
    }
    void messagesOfAnOutageArriveOnceThoughTheCatchUpFailedOnce()
    {
        QFETCH(int, status);
        QFETCH(bool, dropped);
        using namespace std::chrono_literals;
        Room channel;
        Client sender(channel.backend, channel.ada);
        // The reader comes back only after the messages are in.
        Client reader(channel.backend, channel.bo, 400ms);
        const QString topic = QStringLiteral("channel:") + channel.id;
        QTRY_VERIFY(reader.list(channel.id).state().isData());
        QTRY_VERIFY(channel.backend.joinedTopics().contains(topic));
        // The first page and the one after the first join.
        QTRY_COMPARE(channel.pageRequests(), 2);
        QTRY_VERIFY(channel.allAnswered());
        sender.post(channel.id, QStringLiteral("before"));
        QTRY_VERIFY(eachOnce(reader.messages(channel.id), {"before"}));

        const int pagesBefore = channel.pageRequests();
        dev::Injection refused;
        refused.method = QStringLiteral("GET");
        refused.pathContains = channel.pagePath();
        refused.status = status;
        refused.dropConnection = dropped;
        channel.backend.inject(refused);
        channel.backend.dropAllSockets();
        const QStringList texts{"before", "during 1", "during 2", "during 3"};
        for (const QString& text : texts.mid(1)) {
            sender.post(channel.id, text);
        }
        QTRY_VERIFY_WITH_TIMEOUT(eachOnce(reader.messages(channel.id), texts), 15000);
        QVERIFY(channel.pageRequests() >= pagesBefore + 2);
        QCOMPARE(reader.messages(channel.id).size(), 4);
        QCOMPARE(idsOf(reader.messages(channel.id)), channel.backend.module<dev::MessagesModule>().channelMessageIds(channel.id));
    }

    // The backend cuts every connection again and again while one client posts a burst: each
    // cut comes `spacing` messages after the clients are back from the one before.
    void aBurstArrivesOnceInBothClientsAcrossDrops_data()
    {
        QTest::addColumn<int>("burst");
        QTest::addColumn<int>("cuts");
        QTest::addColumn<int>("spacing");
        QTest::newRow("30 messages, 2 cuts") << 30 << 2 << 10;
        QTest::newRow("300 messages, 25 cuts") << 300 << 25 << 11;
    }
    void aBurstArrivesOnceInBothClientsAcrossDrops()
    {
        QFETCH(int, burst);
        QFETCH(int, cuts);
        QFETCH(int, spacing);
        dev::DevBackendOptions options;
        options.demoData = false;
        dev::DevBackend backend(options);
        QVERIFY(backend.start());
        const auto ada = backend.createUser("ada@example.com", "ada", "correct horse", "Ada");
        const auto bo = backend.createUser("bo@example.com", "bo", "battery staple", "Bo");
        auto& servers = backend.module<dev::ServersModule>();
        const QString server = servers.addServer(ada.id, "Team");
        servers.addMember(server, bo.id);
        const QString channel = servers.addChannel(server, servers.addCategory(server, "Text"), "general");

        Client sender(backend, ada);
        Client reader(backend, bo);
        const QString topic = QStringLiteral("channel:") + channel;
        QTRY_VERIFY(sender.list(channel).state().isData() && reader.list(channel).state().isData());
        QTRY_VERIFY(backend.joinedTopics().contains(topic) && backend.socketCount() == 2);

        QStringList texts;
        std::vector<QCoro::Task<>> sends;
        QSignalSpy drops(&backend, &dev::DevBackend::socketDisconnected);
        backend.module<dev::MessagesModule>().dropSocketsAfterMessages(spacing);
        int cut = 1;
        for (int i = 1; i <= burst; ++i) {
            texts << QStringLiteral("burst %1").arg(i);
            sends.push_back(sender.list(channel).sendMessage(texts.last()));
            if (cut < cuts && i == cut * spacing + spacing / 2) {
                // The next cut once this one has happened and both clients are back.
                QTRY_VERIFY_WITH_TIMEOUT(drops.size() >= 2 * cut && backend.socketCount() == 2, 10000);
                backend.module<dev::MessagesModule>().dropSocketsAfterMessages(spacing);
                ++cut;
            }
        }
        for (auto& s : sends) {
            syncWait(std::move(s));
        }

        // A refetch after a cut keeps the newest page and what arrived after it. Each client
        // shows that much at least: the backend's newest messages, nothing missing between,
        // nothing twice, none still pending; the reader in the backend's order.
        const QStringList stored = backend.module<dev::MessagesModule>().channelMessageIds(channel);
        const qsizetype pageful = std::min(burst, MessagesNotifier::kPageSize);
        auto newestOnce = [&](const MessageList& list) {
            QStringList shown = idsOf(list);
            QStringList expected = stored.mid(0, shown.size());
            std::sort(shown.begin(), shown.end());
            std::sort(expected.begin(), expected.end());
            return list.size() >= pageful && shown == expected && std::none_of(list.cbegin(), list.cend(), isPending);
        };
        QTRY_VERIFY_WITH_TIMEOUT(newestOnce(reader.messages(channel)), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(newestOnce(sender.messages(channel)), 15000);
        QCOMPARE(drops.size(), 2 * cuts);
        const QStringList shown = idsOf(reader.messages(channel));
        QCOMPARE(shown, stored.mid(0, shown.size()));
    }
};

QTEST_MAIN(MessagesEndToEndTest)
#include "tst_messages_e2e.moc"
