#include <QSignalSpy>
#include <QTest>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QThread>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <functional>

#include "core/network/backend_fixture.h"
#include "core/network/fault_proxy.h"
#include "core/network/log_capture.h"
#include "core/network/realtime_manager.h"

using namespace ostrim;
using namespace std::chrono_literals;
using ostrim::testing::LogCapture;
using ostrim::testing::syncWait;

namespace {

struct RealtimeFixture : testing::BackendFixture {
    std::unique_ptr<RealtimeManager> manager;

    explicit RealtimeFixture(std::chrono::milliseconds base = 10ms, std::chrono::milliseconds cap = 80ms,
                             std::chrono::milliseconds heartbeat = 30000ms)
    {
        manager = std::make_unique<RealtimeManager>(storage, RealtimeOptions{backend.websocketUrl(), base, cap, heartbeat});
    }

    void connectSignedIn()
    {
        signIn();
        syncWait(manager->connect());
        QCOMPARE(manager->state(), ConnectionState::connected);
    }

    // Connected, with the account's own topic joined and the join's reply heard; the topic.
    QString connectAndJoinOwnTopic()
    {
        connectSignedIn();
        const QString topic = QStringLiteral("user:") + account.id;
        QSignalSpy joined(manager.get(), &RealtimeManager::topicJoined);
        manager->joinTopic(topic);
        if (!QTest::qWaitFor([&] { return joined.count() == 1 && backend.joinedTopics().contains(topic); }, 5000)) {
            qFatal("the topic was not joined");
        }
        return topic;
    }

    // Listens to the topic's frames other than join replies (one comes with every join made
    // again after a drop, whenever the reconnect is through).
    [[nodiscard]] RealtimeManager::Unsubscribe hear(const QString& topic, std::function<void(const RealtimeMessage&)> listener)
    {
        return manager->subscribe(topic, [listener = std::move(listener)](const RealtimeMessage& m) {
            if (m.event != QLatin1String("phx_reply")) {
                listener(m);
            }
        });
    }

    // Frames the backend received with this event, in order.
    QList<QJsonArray> framesWith(const QString& event) const
    {
        QList<QJsonArray> out;
        for (const QJsonArray& f : backend.receivedFrames()) {
            if (f.at(3).toString() == event) {
                out << f;
            }
        }
        return out;
    }
};

QJsonArray frame(QJsonValue joinRef, QJsonValue ref, const QString& topic, const QString& event)
{
    return QJsonArray{joinRef, ref, topic, event, QJsonObject{}};
}

// Other work of the thread: how many frames were heard between two of its turns at most.
struct TurnWatch {
    int sinceTurn = 0;
    int mostInOneTurn = 0;
    QTimer otherWork;

    TurnWatch()
    {
        otherWork.setInterval(0);
        QObject::connect(&otherWork, &QTimer::timeout, &otherWork, [this] { sinceTurn = 0; });
        otherWork.start();
    }
    void heard() { mostInOneTurn = std::max(mostInOneTurn, ++sinceTurn); }
};

// A bare endpoint on a thread of its own: it goes on writing while the test's thread is held
// up, tells how much of what it wrote has not left it yet, and counts the heartbeats it hears
// and the connections that ended.
class ThreadedEndpoint {
public:
    ThreadedEndpoint()
    {
        _anchor.moveToThread(&_thread);
        _thread.start();
        _run([this] {
            _server = new QWebSocketServer(QStringLiteral("endpoint"), QWebSocketServer::NonSecureMode);
            _server->listen(QHostAddress::LocalHost);
            _url = QUrl(QStringLiteral("ws://127.0.0.1:%1/socket/websocket").arg(_server->serverPort()));
            QObject::connect(_server, &QWebSocketServer::newConnection, _server, [this] {
                while (QWebSocket* peer = _server->nextPendingConnection()) {
                    // Handed over without a parent: it goes with the server.
                    peer->setParent(_server);
                    _peer = peer;
                    ++_accepted;
                    QObject::connect(peer, &QWebSocket::disconnected, peer, [this] { ++_ended; });
                    QObject::connect(peer, &QWebSocket::textMessageReceived, peer, [this](const QString& text) {
                        if (text.contains(QLatin1String("\"heartbeat\""))) {
                            ++_heartbeats;
                        }
                    });
                }
            });
        });
    }
    ~ThreadedEndpoint()
    {
        _run([this] { delete _server; });
        _thread.quit();
        _thread.wait();
    }
    QUrl url() const { return _url; }
    int accepted() const { return _accepted; }
    bool flushed() const { return _flushed; }
    qint64 unsent() const { return _unsent; }
    int heartbeats() const { return _heartbeats; }
    int ended() const { return _ended; }

    // Writes the frames to the one client, without waiting.
    void send(QStringList frames)
    {
        _flushed = false;
        _unsent = -1;
        QMetaObject::invokeMethod(&_anchor, [this, frames = std::move(frames)] {
            QObject::connect(_peer, &QWebSocket::bytesWritten, &_anchor, [this] {
                _unsent = _peer->bytesToWrite();
                if (_unsent == 0) {
                    _flushed = true;
                }
            });
            for (const QString& f : frames) {
                _peer->sendTextMessage(f);
            }
            _unsent = _peer->bytesToWrite();
        });
    }

private:
    void _run(std::function<void()> work) { QMetaObject::invokeMethod(&_anchor, work, Qt::BlockingQueuedConnection); }

    QThread _thread;
    QObject _anchor;
    QWebSocketServer* _server = nullptr;
    QWebSocket* _peer = nullptr; // the server's child
    QUrl _url;
    std::atomic<int> _accepted{0};
    std::atomic<bool> _flushed{false};
    std::atomic<qint64> _unsent{-1};
    std::atomic<int> _heartbeats{0};
    std::atomic<int> _ended{0};
};

// Frames "n" 1..count on the topic "t:1", 8 KB each: far more than the socket buffers of the
// two ends hold together.
QStringList bigBurst(int count)
{
    const QString pad(8 * 1024, QLatin1Char('x'));
    QStringList frames;
    for (int n = 1; n <= count; ++n) {
        frames << QStringLiteral(R"([null,null,"t:1","n",{"n":%1,"pad":"%2"}])").arg(n).arg(pad);
    }
    return frames;
}

// Holds this thread up (no event of it runs) until the endpoint has written all it was given
// or has been held back for a good while.
void holdUntilWrittenOrHeldBack(const ThreadedEndpoint& endpoint)
{
    QElapsedTimer held;
    held.start();
    QElapsedTimer still;
    still.start();
    qint64 unsent = -1;
    while (!endpoint.flushed() && still.elapsed() < 1000 && held.elapsed() < 20000) {
        QThread::msleep(5);
        if (endpoint.unsent() != unsent) {
            unsent = endpoint.unsent();
            still.restart();
        }
    }
}

} // namespace

class RealtimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstJoinAndHeartbeatFrames()
    {
        RealtimeFixture f(10ms, 80ms, 30ms);
        f.connectSignedIn();
        const QString topic = QStringLiteral("user:") + f.account.id;
        f.manager->joinTopic(topic);
        QTRY_COMPARE(f.framesWith(QStringLiteral("phx_join")).size(), 1);
        QCOMPARE(f.framesWith(QStringLiteral("phx_join")).first(), frame(QStringLiteral("1"), QStringLiteral("1"), topic, QStringLiteral("phx_join")));
        QTRY_VERIFY(!f.framesWith(QStringLiteral("heartbeat")).isEmpty());
        QCOMPARE(f.framesWith(QStringLiteral("heartbeat")).first(),
                 frame(QJsonValue::Null, QJsonValue::Null, QStringLiteral("phoenix"), QStringLiteral("heartbeat")));
        QTRY_VERIFY(f.backend.joinedTopics().contains(topic));
    }

    void noTokenNoConnection()
    {
        RealtimeFixture f;
        QSignalSpy states(f.manager.get(), &RealtimeManager::connectionState);
        syncWait(f.manager->connect());
        QCOMPARE(f.manager->state(), ConnectionState::disconnected);
        QCoreApplication::processEvents();
        QCOMPARE(states.count(), 0);
        f.manager->push(QStringLiteral("channel:1"), QStringLiteral("typing"), {}); // dropped without notice
        QCOMPARE(f.backend.socketCount(), 0);
    }

    void joinsAreCounted()
    {
        RealtimeFixture f;
        f.connectSignedIn();
        const QString topic = QStringLiteral("server:s1");
        int calls = 0;
        f.manager->joinTopic(topic);
        auto countPings = [&](const RealtimeMessage& m) { calls += m.event == QLatin1String("ping"); };
        auto first = f.manager->subscribe(topic, countPings);
        f.manager->joinTopic(topic);
        auto second = f.manager->subscribe(topic, countPings);
        QTRY_VERIFY(f.backend.joinedTopics().contains(topic));
        QCOMPARE(f.framesWith(QStringLiteral("phx_join")).size(), 1);

        f.manager->leaveTopic(topic);
        f.manager->receiveFrame(QStringLiteral(R"([null,null,"server:s1","ping",{}])"));
        QCOMPARE(calls, 2);
        f.manager->leaveTopic(topic);
        QTRY_COMPARE(f.framesWith(QStringLiteral("phx_leave")).size(), 1);
        QCOMPARE(f.framesWith(QStringLiteral("phx_leave")).first(),
                 frame(QJsonValue::Null, QJsonValue::Null, topic, QStringLiteral("phx_leave")));
        f.manager->receiveFrame(QStringLiteral(R"([null,null,"server:s1","ping",{}])"));
        QCOMPARE(calls, 2); // both listeners went with the last leave

        f.manager->leaveTopic(QStringLiteral("server:never"));
        QTRY_COMPARE(f.framesWith(QStringLiteral("phx_leave")).size(), 2);
    }

    // The topic was left and joined again: a close that names the earlier join comes late
    // and ends nothing; one that names the join open now is heard.
    void aCloseIsHeardOnlyForTheJoinOpenNow_data()
    {
        QTest::addColumn<QString>("joinRef");
        QTest::addColumn<bool>("heard");
        QTest::newRow("the earlier join") << "1" << false;
        QTest::newRow("the join open now") << "2" << true;
    }
    void aCloseIsHeardOnlyForTheJoinOpenNow()
    {
        QFETCH(QString, joinRef);
        QFETCH(bool, heard);
        RealtimeFixture f;
        f.connectSignedIn();
        const QString topic = QStringLiteral("server:s1");
        f.manager->joinTopic(topic);
        f.manager->leaveTopic(topic);
        f.manager->joinTopic(topic);
        int closes = 0;
        auto listener = f.hear(topic, [&](const RealtimeMessage& m) { closes += m.event == QLatin1String("phx_close"); });
        QTRY_COMPARE(f.framesWith(QStringLiteral("phx_join")).size(), 2);
        QCOMPARE(f.framesWith(QStringLiteral("phx_join")).last().at(0).toString(), QStringLiteral("2"));
        f.manager->receiveFrame(QStringLiteral(R"(["%1","%1","server:s1","phx_close",{}])").arg(joinRef));
        QCOMPARE(closes, heard ? 1 : 0);
        listener();
    }

    // The backend stops sending on a socket that stays open: the heartbeat's reply does not
    // come, the connection counts as lost, is opened again after the backoff, the topics are
    // joined again and what is published then is heard. A backend that answers is never
    // taken for a lost one, however many heartbeats go by.
    void aSilentSocketCountsAsLost_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent") << true;
        QTest::newRow("answering") << false;
    }
    void aSilentSocketCountsAsLost()
    {
        QFETCH(bool, silent);
        testing::BackendFixture f;
        testing::FaultProxy proxy(f.backend.port());
        RealtimeOptions options{proxy.websocketUrl(), 10ms, 80ms, 20ms};
        options.heartbeatReplyTimeout = 60ms;
        RealtimeManager manager(f.storage, options);
        f.signIn();
        syncWait(manager.connect());
        const QString topic = QStringLiteral("user:") + f.account.id;
        QSignalSpy joined(&manager, &RealtimeManager::topicJoined);
        manager.joinTopic(topic);
        QTRY_COMPARE(joined.count(), 1);
        QSignalSpy scheduled(&manager, &RealtimeManager::reconnectScheduled);
        QSignalSpy rejoined(&manager, &RealtimeManager::topicRejoined);
        QStringList heard;
        auto unsubscribe = manager.subscribe(topic, [&heard](const RealtimeMessage& m) { heard << m.event; });
        const auto heartbeats = [&f] {
            const QList<QJsonArray> frames = f.backend.receivedFrames();
            return std::count_if(frames.cbegin(), frames.cend(), [](const QJsonArray& a) { return a.at(3) == QLatin1String("heartbeat"); });
        };
        if (!silent) {
            // Ten heartbeats and their replies, each well within the reply's time-out of the next.
            const auto before = heartbeats();
            QTRY_VERIFY(heartbeats() >= before + 10);
            QCOMPARE(scheduled.count(), 0);
            QCOMPARE(manager.state(), ConnectionState::connected);
            unsubscribe();
            return;
        }
        proxy.silenceOpenConnections();
        QTRY_COMPARE(scheduled.count(), 1);
        QCOMPARE(scheduled.first().at(0).toInt(), 1);
        QTRY_COMPARE(manager.state(), ConnectionState::connected);
        QTRY_COMPARE(rejoined.count(), 1);
        QCOMPARE(rejoined.first().at(0).toString(), topic);
        f.backend.publish(topic, QStringLiteral("ping"), {});
        QTRY_VERIFY(heard.contains(QStringLiteral("ping")));
        unsubscribe();
    }

    // A backend that takes the connection and never answers its opening (a frozen process,
    // whose kernel still accepts): the attempt counts as failed after the opening's time-out,
    // so the banner tells of it and the backoff tries again, instead of connecting for ever.
    void anOpeningLeftUnansweredFailsAndIsTriedAgain()
    {
        testing::BackendFixture f;
        QTcpServer frozen;
        QVERIFY(frozen.listen(QHostAddress::LocalHost));
        int accepted = 0;
        QObject::connect(&frozen, &QTcpServer::newConnection, &frozen, [&] {
            while (QTcpSocket* s = frozen.nextPendingConnection()) {
                s->setParent(&frozen);
                ++accepted;
            }
        });
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1/socket/websocket").arg(frozen.serverPort()));
        RealtimeOptions options{url, 10ms, 40ms};
        options.openTimeout = 100ms;
        RealtimeManager manager(f.storage, options);
        f.signIn();
        QSignalSpy scheduled(&manager, &RealtimeManager::reconnectScheduled);
        manager.connect();
        QTRY_VERIFY(scheduled.count() >= 2);
        QVERIFY(accepted >= 2);
        QVERIFY(manager.state() != ConnectionState::connected);
    }

    void joinWhileReconnectingGoesOutAfterConnect()
    {
        RealtimeFixture f;
        f.connectSignedIn();
        f.manager->joinTopic(QStringLiteral("server:a"));
        QTRY_COMPARE(f.framesWith(QStringLiteral("phx_join")).size(), 1);
        QObject::connect(f.manager.get(), &RealtimeManager::reconnectScheduled, f.manager.get(), [&] {
            QCOMPARE(f.manager->state(), ConnectionState::reconnecting);
            f.manager->joinTopic(QStringLiteral("server:b"));
        });
        const int framesBefore = f.backend.receivedFrames().size();
        f.backend.dropAllSockets();
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("server:b")));
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("server:a")));
        // Rejoined in first-join order, each with a fresh reference.
        const auto joins = f.framesWith(QStringLiteral("phx_join"));
        QCOMPARE(joins.size(), 3);
        QCOMPARE(joins[1].at(2).toString(), QStringLiteral("server:a"));
        QCOMPARE(joins[2].at(2).toString(), QStringLiteral("server:b"));
        QCOMPARE(joins[1].at(0).toString(), QStringLiteral("3")); // "2" went to the dropped frame of server:b
        QCOMPARE(joins[2].at(0).toString(), QStringLiteral("4"));
        QVERIFY(f.backend.receivedFrames().size() > framesBefore);
        QCOMPARE(f.manager->reconnectAttempts(), 0);
    }

    void joinReplies()
    {
        LogCapture log;
        RealtimeFixture f;
        f.connectSignedIn();
        f.backend.refuseJoins(QStringLiteral("server:secret"));
        QList<RealtimeMessage> secret, open;
        auto a = f.manager->subscribe(QStringLiteral("server:secret"), [&](const RealtimeMessage& m) { secret << m; });
        auto b = f.manager->subscribe(QStringLiteral("server:open"), [&](const RealtimeMessage& m) { open << m; });
        f.manager->joinTopic(QStringLiteral("server:secret"));
        f.manager->joinTopic(QStringLiteral("server:open"));
        QTRY_COMPARE(secret.size(), 2);
        QTRY_COMPARE(open.size(), 1);
        QCOMPARE(secret[0].event, QStringLiteral("join_error"));
        QCOMPARE(secret[0].payload, (QJsonObject{{QStringLiteral("reason"), QStringLiteral("unauthorized")}}));
        QCOMPARE(secret[1].event, QStringLiteral("phx_reply"));
        QCOMPARE(open[0].event, QStringLiteral("phx_reply"));
        QCOMPARE(log.linesStartingWith(QStringLiteral("[WS] Join failed for ")),
                 QStringList{QStringLiteral(R"([WS] Join failed for server:secret: {"reason":"unauthorized"})")});

        // The references are no longer pending: a repeated reply is an ordinary message.
        f.manager->receiveFrame(QStringLiteral(R"(["1","1","server:secret","phx_reply",{"status":"error","response":{}}])"));
        QCOMPARE(secret.size(), 3);
        QCOMPARE(secret[2].event, QStringLiteral("phx_reply"));
    }

    void malformedFramesLeaveTheConnectionUp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << QStringLiteral("hello{");
        QTest::newRow("not an array") << QStringLiteral(R"({"topic":"user:1"})");
        QTest::newRow("topic not a text") << QStringLiteral(R"([null,null,5,"x",{}])");
        QTest::newRow("payload a list") << QStringLiteral(R"([null,null,"user:1","x",[1]])");
        QTest::newRow("too short") << QStringLiteral(R"([null,null,"user:1"])");
    }
    void malformedFramesLeaveTheConnectionUp()
    {
        QFETCH(QString, text);
        LogCapture log;
        RealtimeFixture f;
        f.connectSignedIn();
        QList<RealtimeMessage> got;
        auto unsub = f.manager->subscribe(QStringLiteral("user:1"), [&](const RealtimeMessage& m) { got << m; });
        f.manager->receiveFrame(text);
        QCOMPARE(log.linesStartingWith(QStringLiteral("[WS] Failed to parse message: ")).size(), 1);
        QVERIFY(got.isEmpty());
        QCOMPARE(f.manager->state(), ConnectionState::connected);

        f.manager->receiveFrame(QStringLiteral(R"([null,null,"user:1","x",null])"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].payload, QJsonObject{}); // null payload arrives as an empty map
    }

    void listenersChangingDuringDelivery()
    {
        RealtimeFixture f;
        const QString topic = f.connectAndJoinOwnTopic();

        QStringList calls;
        RealtimeManager::Unsubscribe first, second, third, late;
        first = f.manager->subscribe(topic, [&](const RealtimeMessage& m) {
            calls << QStringLiteral("first:") + m.event;
            first(); // leaves during delivery
            late = f.manager->subscribe(topic, [&](const RealtimeMessage& n) { calls << QStringLiteral("late:") + n.event; });
        });
        second = f.manager->subscribe(topic, [&](const RealtimeMessage& m) {
            calls << QStringLiteral("second:") + m.event;
            third(); // removes a later listener: it is skipped for this frame too
        });
        third = f.manager->subscribe(topic, [&](const RealtimeMessage& m) { calls << QStringLiteral("third:") + m.event; });
        auto fourth = f.manager->subscribe(topic, [&](const RealtimeMessage& m) { calls << QStringLiteral("fourth:") + m.event; });

        f.backend.publish(topic, QStringLiteral("one"), {});
        QTRY_COMPARE(calls, (QStringList{QStringLiteral("first:one"), QStringLiteral("second:one"), QStringLiteral("fourth:one")}));
        calls.clear();
        f.backend.publish(topic, QStringLiteral("two"), {});
        QTRY_COMPARE(calls, (QStringList{QStringLiteral("second:two"), QStringLiteral("fourth:two"), QStringLiteral("late:two")}));
    }

    // A listener that throws, whatever it throws, is logged under the prefix of an unreadable
    // frame, but as the listener's failure, on which topic and event; the frame still reaches
    // the topic's other listeners, and the connection stays.
    void failingListenerIsLoggedOthersStillHear_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("line");
        QTest::newRow("std::exception")
            << true << R"([WS] Failed to parse message: a listener of channel:42 failed on "new_message": boom)";
        QTest::newRow("anything else")
            << false << R"([WS] Failed to parse message: a listener of channel:42 failed on "new_message": unknown failure)";
    }
    void failingListenerIsLoggedOthersStillHear()
    {
        QFETCH(bool, standard);
        QFETCH(QString, line);
        LogCapture log;
        RealtimeFixture f;
        f.connectSignedIn();
        int after = 0;
        auto a = f.manager->subscribe(QStringLiteral("channel:42"), [standard](const RealtimeMessage&) {
            if (standard) {
                throw std::runtime_error("boom");
            }
            throw 42;
        });
        auto b = f.manager->subscribe(QStringLiteral("channel:42"), [&](const RealtimeMessage&) { ++after; });
        f.manager->receiveFrame(QStringLiteral(R"([null,null,"channel:42","new_message",{}])"));
        QCOMPARE(after, 1);
        QCOMPARE(log.linesStartingWith(QStringLiteral("[WS] Failed to parse message: ")), QStringList{line});
        QCOMPARE(f.manager->state(), ConnectionState::connected);
    }

    // A message over the cap is not taken in: nobody hears it and the connection is dropped
    // (and made again), rather than the client holding whatever size the peer sends.
    void oversizedMessageIsRefused()
    {
        RealtimeFixture f;
        f.manager = std::make_unique<RealtimeManager>(
            f.storage, RealtimeOptions{f.backend.websocketUrl(), 10ms, 80ms, 30000ms, 64 * 1024});
        const QString topic = f.connectAndJoinOwnTopic();
        QStringList heard;
        auto unsubscribe = f.hear(topic, [&](const RealtimeMessage& m) { heard << m.event; });
        QSignalSpy scheduled(f.manager.get(), &RealtimeManager::reconnectScheduled);
        f.backend.publish(topic, QStringLiteral("small"), {});
        QTRY_COMPARE(heard, QStringList{QStringLiteral("small")});
        f.backend.publish(topic, QStringLiteral("big"), {{QStringLiteral("blob"), QString(100 * 1024, QLatin1Char('x'))}});
        QTRY_COMPARE(scheduled.count(), 1);
        QCOMPARE(heard, QStringList{QStringLiteral("small")});
    }

    // A listener that ends the manager in the middle of a burst (the session is over) hears
    // no more of it, and the rest of the burst touches nothing of the manager.
    void aListenerEndingTheManagerStopsTheBurst()
    {
        RealtimeFixture f;
        const QString topic = f.connectAndJoinOwnTopic();
        QStringList heard;
        auto unsub = f.hear(topic, [&](const RealtimeMessage& m) {
            heard << m.event;
            if (m.event == QLatin1String("3")) {
                f.manager.reset();
            }
        });
        for (int n = 1; n <= 10; ++n) {
            f.backend.publish(topic, QString::number(n), {});
        }
        QTRY_VERIFY(!f.manager);
        QTRY_COMPARE(f.backend.socketCount(), 0);
        QCOMPARE(heard, (QStringList{"1", "2", "3"}));
    }

    // A message far larger than one socket read, under the cap, arrives whole, and the ones
    // after it too.
    void aMessageLargerThanOneReadArrivesWhole()
    {
        RealtimeFixture f;
        const QString topic = f.connectAndJoinOwnTopic();
        QStringList heard;
        auto unsubscribe = f.hear(topic, [&](const RealtimeMessage& m) {
            heard << m.event + QLatin1Char(':') + QString::number(m.payload.value(QStringLiteral("blob")).toString().size());
        });
        const int big = 900 * 1024;
        f.backend.publish(topic, QStringLiteral("big"), {{QStringLiteral("blob"), QString(big, QLatin1Char('x'))}});
        f.backend.publish(topic, QStringLiteral("after"), {});
        QTRY_COMPARE(heard, (QStringList{QStringLiteral("big:%1").arg(big), QStringLiteral("after:0")}));
        QCOMPARE(f.manager->state(), ConnectionState::connected);
    }

    // An address the socket refuses before trying (not a websocket scheme) settles the
    // attempt at once, into the usual backoff.
    void refusedAtOnceSettlesAtOnce()
    {
        RealtimeFixture f;
        f.manager = std::make_unique<RealtimeManager>(
            f.storage, RealtimeOptions{QUrl(QStringLiteral("http://127.0.0.1:1/socket/websocket")), 10000ms, 30000ms});
        f.signIn();
        QSignalSpy scheduled(f.manager.get(), &RealtimeManager::reconnectScheduled);
        auto attempt = f.manager->connect();
        QTRY_VERIFY(attempt.isReady());
        QCOMPARE(scheduled.count(), 1);
        QCOMPARE(f.manager->state(), ConnectionState::reconnecting);
    }

    // The connection address carries the access token; the failure lines name the endpoint
    // but never the token, in either form.
    void tokenNeverReachesTheLog_data()
    {
        QTest::addColumn<bool>("whileConnected");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("handshake refused") << false << "[WS] Connection failed: ";
        QTest::newRow("connection dropped") << true << "[WS] Error: ";
    }
    void tokenNeverReachesTheLog()
    {
        QFETCH(bool, whileConnected);
        QFETCH(QString, prefix);
        LogCapture log;
        RealtimeFixture f(10000ms, 30000ms);
        if (whileConnected) {
            f.connectSignedIn();
            f.backend.dropAllSockets();
        } else {
            syncWait(f.storage->saveTokens(QStringLiteral("sec+ret/to=ken"), QStringLiteral("r")));
            f.manager->connect();
        }
        QTRY_COMPARE(log.linesStartingWith(prefix).size(), 1);
        const QString token = *f.accessToken();
        const QString line = log.linesStartingWith(prefix).first();
        QVERIFY2(line.contains(QStringLiteral("127.0.0.1:%1/socket/websocket").arg(f.backend.port())), qPrintable(line));
        for (const QString& l : log.lines()) {
            QVERIFY2(!l.contains(token), qPrintable(l));
            QVERIFY2(!l.contains(QString::fromLatin1(QUrl::toPercentEncoding(token))), qPrintable(l));
        }
    }

    void backoffSequenceAndReset()
    {
        LogCapture log;
        RealtimeFixture f(10ms, 80ms);
        syncWait(f.storage->saveTokens(QStringLiteral("not-a-valid-token"), QStringLiteral("r")));
        QList<std::pair<int, qint64>> scheduled;
        QObject::connect(f.manager.get(), &RealtimeManager::reconnectScheduled, f.manager.get(),
                         [&](int attempt, std::chrono::milliseconds delay) { scheduled << std::make_pair(attempt, qint64(delay.count())); });
        f.manager->connect();
        QTRY_VERIFY(scheduled.size() >= 7);
        const QList<std::pair<int, qint64>> expected{{1, 10}, {2, 20}, {3, 40}, {4, 80}, {5, 80}, {6, 80}, {7, 80}};
        QCOMPARE(scheduled.mid(0, 7), expected);
        const QStringList reconnecting = log.linesStartingWith(QStringLiteral("[WS] Reconnecting in "));
        QCOMPARE(reconnecting.first(), QStringLiteral("[WS] Reconnecting in 0s (attempt 1)"));
        QCOMPARE(reconnecting.at(2), QStringLiteral("[WS] Reconnecting in 0s (attempt 3)"));
        QVERIFY(!log.linesStartingWith(QStringLiteral("[WS] Connection failed: ")).isEmpty());
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("not-a-valid-token")), qPrintable(line));
        }

        // A valid token: the next attempt connects and the count starts again.
        f.signIn();
        QTRY_COMPARE(f.manager->state(), ConnectionState::connected);
        QCOMPARE(f.manager->reconnectAttempts(), 0);
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(*f.accessToken()), qPrintable(line));
        }
        scheduled.clear();
        f.backend.dropAllSockets();
        QTRY_VERIFY(!scheduled.isEmpty());
        QCOMPARE(scheduled.first(), std::make_pair(1, qint64(10)));
        QTRY_COMPARE(f.manager->state(), ConnectionState::connected);
    }

    void retryNowRules()
    {
        RealtimeFixture f(10000ms, 30000ms);
        syncWait(f.storage->saveTokens(QStringLiteral("bad"), QStringLiteral("r")));
        QSignalSpy scheduled(f.manager.get(), &RealtimeManager::reconnectScheduled);
        f.manager->connect();
        QTRY_COMPARE(scheduled.count(), 1);
        QCOMPARE(f.manager->state(), ConnectionState::reconnecting);

        // Now instead of in 10 s; the backoff goes on where it stood.
        f.manager->retryNow();
        QTRY_COMPARE(scheduled.count(), 2);
        QCOMPARE(scheduled.at(1).at(0).toInt(), 2);
        QCOMPARE(scheduled.at(1).at(1).value<std::chrono::milliseconds>(), 20000ms);

        f.signIn();
        f.manager->retryNow();
        QCOMPARE(f.manager->state(), ConnectionState::connecting);
        f.manager->retryNow(); // while connecting: nothing
        QTRY_COMPARE(f.manager->state(), ConnectionState::connected);
        QCOMPARE(f.backend.socketCount(), 1);

        f.manager->disconnect();
        f.manager->retryNow(); // after disconnect: nothing
        QCOMPARE(f.manager->state(), ConnectionState::disconnected);
        QTRY_COMPARE(f.backend.socketCount(), 0);
        QCOMPARE(scheduled.count(), 2);
    }

    void disconnectWhileOpening()
    {
        RealtimeFixture f;
        f.signIn();
        QSignalSpy scheduled(f.manager.get(), &RealtimeManager::reconnectScheduled);
        auto attempt = f.manager->connect();
        QCOMPARE(f.manager->state(), ConnectionState::connecting);
        f.manager->disconnect();
        syncWait(std::move(attempt));
        QCOMPARE(f.manager->state(), ConnectionState::disconnected);
        QTest::qWait(100); // a while in which no reconnect may be scheduled
        QCOMPARE(scheduled.count(), 0);
        QCOMPARE(f.manager->state(), ConnectionState::disconnected);
        QCOMPARE(f.backend.socketCount(), 0);
    }

    void reconnectWithoutTokenStops()
    {
        LogCapture log;
        RealtimeFixture f;
        f.connectSignedIn();
        syncWait(f.storage->clearTokens());
        f.backend.dropAllSockets();
        QTRY_COMPARE(log.linesStartingWith(QStringLiteral("[WS] No token available, aborting reconnect")).size(), 1);
        QCOMPARE(f.manager->state(), ConnectionState::disconnected);
    }

    void stateChangesArriveAsASignal()
    {
        RealtimeFixture f;
        f.signIn();
        QList<ConnectionState> states;
        QObject::connect(f.manager.get(), &RealtimeManager::connectionState, f.manager.get(),
                         [&](ConnectionState s) { states << s; });
        syncWait(f.manager->connect());
        QTRY_COMPARE(states, (QList<ConnectionState>{ConnectionState::connecting, ConnectionState::connected}));
        f.manager->disconnect();
        QTRY_COMPARE(states.last(), ConnectionState::disconnected);
    }

    // A burst read from the socket in one go reaches the listeners in the order it was sent,
    // each frame once, and in turns: the thread is free for other work between a few frames
    // of it. A drop in the middle loses none of what was already read, and the rejoin is
    // heard only after it.
    void aBurstIsTakenInTurnsInOrderOnce()
    {
        RealtimeFixture f;
        const QString topic = f.connectAndJoinOwnTopic();

        TurnWatch turns;

        constexpr int kBurst = 200;
        constexpr int kDropAt = 20;
        QStringList heard;
        auto unsub = f.manager->subscribe(topic, [&](const RealtimeMessage& m) {
            if (m.event != QLatin1String("n")) {
                return;
            }
            const int n = m.payload.value(QStringLiteral("n")).toInt();
            heard << QString::number(n);
            turns.heard();
            if (n == kDropAt) {
                f.backend.dropAllSockets();
            }
            // A listener with real work to do: a millisecond a frame.
            QElapsedTimer spent;
            spent.start();
            while (spent.nsecsElapsed() < 1'000'000) {
            }
        });
        QObject::connect(f.manager.get(), &RealtimeManager::topicRejoined, f.manager.get(),
                         [&](const QString& t) { heard << QStringLiteral("rejoined ") + t; });
        QStringList sent;
        for (int n = 1; n <= kBurst; ++n) {
            f.backend.publish(topic, QStringLiteral("n"), {{QStringLiteral("n"), n}});
            sent << QString::number(n);
        }
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), kBurst + 1, 20000);
        QCOMPARE(heard.mid(0, kBurst), sent);
        QCOMPARE(heard.last(), QStringLiteral("rejoined ") + topic);
        QVERIFY2(turns.mostInOneTurn < kBurst / 4, qPrintable(QString::number(turns.mostInOneTurn)));

        // After the rejoin the connection carries the next frames as before, once each.
        heard.clear();
        f.backend.publish(topic, QStringLiteral("n"), {{QStringLiteral("n"), kBurst + 1}});
        QTRY_COMPARE(heard, QStringList{QString::number(kBurst + 1)});
    }

    // While the thread is held up (a long layout, a modal loop), the socket is read on only
    // until a bounded backlog waits for the thread: the rest of a burst far larger than the
    // system's buffers stays with the sender, held back by the network instead of piling up
    // in the client. Once the thread is free again the backlog is heard in order, once each,
    // and in turns, and the heartbeat goes on while the reading pauses and resumes.
    void aBacklogIsReadWhileTheThreadIsHeldUp()
    {
        ThreadedEndpoint endpoint;
        testing::BackendFixture tokens;
        tokens.signIn();
        RealtimeManager manager(tokens.storage, RealtimeOptions{endpoint.url(), 10ms, 80ms, 20ms});
        syncWait(manager.connect());
        QCOMPARE(manager.state(), ConnectionState::connected);
        QTRY_COMPARE(endpoint.accepted(), 1);

        constexpr int kBurst = 2000;
        TurnWatch turns;
        QList<int> heard;
        int heartbeatsAtFirst = 0;
        int heartbeatsHalfway = 0;
        auto unsub = manager.subscribe(QStringLiteral("t:1"), [&](const RealtimeMessage& m) {
            heard << m.payload.value(QStringLiteral("n")).toInt();
            turns.heard();
            if (heard.size() == 1) {
                heartbeatsAtFirst = endpoint.heartbeats();
            } else if (heard.size() == kBurst / 2) {
                heartbeatsHalfway = endpoint.heartbeats();
            }
            // A listener with work to do: the backlog takes about a second to be heard.
            QElapsedTimer spent;
            spent.start();
            while (spent.nsecsElapsed() < 500'000) {
            }
        });

        endpoint.send(bigBurst(kBurst));
        holdUntilWrittenOrHeldBack(endpoint);
        QVERIFY2(!endpoint.flushed(), "the whole burst was taken in while the thread was held up");
        QVERIFY(endpoint.unsent() > 0);
        QVERIFY(heard.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), kBurst, 30000);
        QList<int> sent;
        for (int n = 1; n <= kBurst; ++n) {
            sent << n;
        }
        QCOMPARE(heard, sent);
        QVERIFY2(turns.mostInOneTurn < kBurst, qPrintable(QString::number(turns.mostInOneTurn)));
        QVERIFY2(heartbeatsHalfway > heartbeatsAtFirst,
                 qPrintable(QStringLiteral("%1 %2").arg(heartbeatsAtFirst).arg(heartbeatsHalfway)));
        QTRY_VERIFY(endpoint.flushed());
        QCOMPARE(manager.state(), ConnectionState::connected);
    }

    // Ending the connection while its reading waits for a held-up thread (sign-out, a new
    // session, the manager gone) lets the socket thread go at once: nothing hangs, nothing
    // more of the old connection is heard, and a new one carries frames as before.
    void endingTheConnectionWhileItsReadingWaits_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("manager destroyed") << QStringLiteral("destroy");
        QTest::newRow("sign-out") << QStringLiteral("disconnect");
        QTest::newRow("new session") << QStringLiteral("reopen");
    }
    void endingTheConnectionWhileItsReadingWaits()
    {
        QFETCH(QString, end);
        ThreadedEndpoint endpoint;
        testing::BackendFixture tokens;
        tokens.signIn();
        auto manager = std::make_unique<RealtimeManager>(tokens.storage, RealtimeOptions{endpoint.url(), 10ms, 80ms});
        syncWait(manager->connect());
        QTRY_COMPARE(endpoint.accepted(), 1);
        QList<int> heard;
        auto unsub = manager->subscribe(QStringLiteral("t:1"), [&](const RealtimeMessage& m) {
            heard << m.payload.value(QStringLiteral("n")).toInt();
        });

        endpoint.send(bigBurst(2000));
        holdUntilWrittenOrHeldBack(endpoint);
        QVERIFY(!endpoint.flushed());

        if (end == QLatin1String("destroy")) {
            manager.reset();
        } else if (end == QLatin1String("disconnect")) {
            manager->disconnect();
        } else {
            syncWait(manager->reopen());
            QCOMPARE(manager->state(), ConnectionState::connected);
            QTRY_COMPARE(endpoint.accepted(), 2);
        }
        QTRY_COMPARE_WITH_TIMEOUT(endpoint.ended(), 1, 10000);
        QVERIFY(heard.isEmpty());
        if (!manager || manager->state() != ConnectionState::connected) {
            return;
        }
        endpoint.send({QStringLiteral(R"([null,null,"t:1","n",{"n":1}])")});
        QTRY_COMPARE(heard, QList<int>{1});
    }

    void pushFrame()
    {
        RealtimeFixture f;
        f.connectSignedIn();
        f.manager->joinTopic(QStringLiteral("channel:c1"));
        f.manager->push(QStringLiteral("channel:c1"), QStringLiteral("typing"), {});
        QTRY_COMPARE(f.framesWith(QStringLiteral("typing")).size(), 1);
        const QJsonArray push = f.framesWith(QStringLiteral("typing")).first();
        QVERIFY(push.at(0).isNull());
        bool ok = false;
        QVERIFY(push.at(1).toString().toLongLong(&ok) > 0 && ok);
        QCOMPARE(push.at(2).toString(), QStringLiteral("channel:c1"));
        QCOMPARE(push.at(4).toObject(), QJsonObject{});
    }
};

QTEST_GUILESS_MAIN(RealtimeTest)
#include "tst_realtime.moc"
