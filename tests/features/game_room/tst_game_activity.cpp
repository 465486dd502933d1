/*
 * Checks the map from user id to game that gameActivityProvider keeps, by publishing events on
 * backend topics and comparing the map afterwards. Tests read the provider before they publish,
 * even where the result is dropped, so that it exists when the event arrives. Where a server topic
 * is used, they first wait for it in joinedTopics, because an event sent before the client has
 * joined would find no listener. publishAndSettle then lets the event take effect before the map
 * is read.
 */
#include <QSignalSpy>
#include <QTest>

#include "features/game_room/game_activity.h"
#include "features/servers/servers_fixture.h"

using namespace ostrim;
using namespace ostrim::testing;

// Who plays what, against the local backend: the events on the user's and the servers'
// topics, and a fresh map for every signed-in user.
class GameActivityTest : public QObject {
    Q_OBJECT

    static GameActivityMap map(ServersFixture& f) { return f.c.read(gameActivityProvider.ref()).value(); }

private Q_SLOTS:
    void eventsChangeTheMap_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("event");
        QTest::addColumn<GameActivityMap>("expected");
        // The same payload goes out under two event names: as game_activity it adds u-bo, as
        // presence_update it leaves the map alone.
        const QJsonObject bo{{"user_id", "u-bo"}, {"game", "Counter-Strike 2"}};
        QTest::newRow("starts playing") << bo << "game_activity" << GameActivityMap{{"u-alex", "Factorio"}, {"u-bo", "Counter-Strike 2"}};
        // An empty, missing, null or non-text game each means a stop, so the Factorio entry set up
        // earlier in the test disappears in these four rows.
        QTest::newRow("stops: empty game") << QJsonObject{{"user_id", "u-alex"}, {"game", ""}} << "game_activity" << GameActivityMap{};
        QTest::newRow("stops: no game") << QJsonObject{{"user_id", "u-alex"}} << "game_activity" << GameActivityMap{};
        QTest::newRow("stops: null game") << QJsonObject{{"user_id", "u-alex"}, {"game", QJsonValue::Null}} << "game_activity" << GameActivityMap{};
        QTest::newRow("stops: not a text") << QJsonObject{{"user_id", "u-alex"}, {"game", 7}} << "game_activity" << GameActivityMap{};
        // Without a text user id there is nobody to file Doom under; the event is dropped whole
        // and the existing entry stays.
        QTest::newRow("no user id") << QJsonObject{{"game", "Doom"}} << "game_activity" << GameActivityMap{{"u-alex", "Factorio"}};
        QTest::newRow("user id not a text") << QJsonObject{{"user_id", 4}, {"game", "Doom"}} << "game_activity" << GameActivityMap{{"u-alex", "Factorio"}};
        QTest::newRow("another event") << bo << "presence_update" << GameActivityMap{{"u-alex", "Factorio"}};
    }
    void eventsChangeTheMap()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, event);
        QFETCH(GameActivityMap, expected);
        ServersFixture f;
        const QString serverId = f.servers().addServer(f.account.id, QStringLiteral("Arena"));
        f.signIn();
        QVERIFY(!f.loadedServers().isEmpty());
        map(f);
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("server:") + serverId));
        // Seeds the map over the user's own topic, which gives the stop rows an entry to remove.
        // The row's event then comes in over the server topic, so both routes are used.
        f.publishAndSettle(QStringLiteral("user:") + f.account.id, QStringLiteral("game_activity"),
                           {{"user_id", "u-alex"}, {"game", "Factorio"}});
        QCOMPARE(map(f), (GameActivityMap{{"u-alex", "Factorio"}}));
        f.publishAndSettle(QStringLiteral("server:") + serverId, event, payload);
        QCOMPARE(map(f), expected);
    }

    // Nothing is published for a stop of someone who plays nothing.
    void stopOfNobodyTellsNobody()
    {
        ServersFixture f;
        f.signIn();
        // The spy must exist before the event goes out. u-x has no entry, so removing it changes
        // nothing and the signal must stay silent.
        QSignalSpy changed(&f.c.read(gameActivityProvider.ref()), &state::Holder::changed);
        f.publishAndSettle(QStringLiteral("user:") + f.account.id, QStringLiteral("game_activity"), {{"user_id", "u-x"}});
        QCOMPARE(changed.count(), 0);
    }

    // A server joined while the client runs is heard without a restart.
    void serverJoinedLaterIsHeard()
    {
        ServersFixture f;
        f.signIn();
        map(f);
        QVERIFY(f.loadedServers().isEmpty());
        // Owned by the other account, so it is absent from the signed-in user's list until the
        // invite code is used.
        const QString serverId = f.servers().addServer(f.other.id, QStringLiteral("Later"));
        const QString code = f.backend.store().servers.value(serverId).value("invite_code").toString();
        syncWait(f.serverList().joinServer(code));
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("server:") + serverId));
        f.publishAndSettle(QStringLiteral("server:") + serverId, QStringLiteral("game_activity"),
                           {{"user_id", f.other.id}, {"game", "Counter-Strike 2"}});
        QCOMPARE(map(f).value(f.other.id), QStringLiteral("Counter-Strike 2"));
    }

    // Another user starts with an empty map, and the first one's topics are left; a refresh
    // of the same user keeps the map.
    void signedInUserOwnsTheMap()
    {
        ServersFixture f;
        f.signIn();
        map(f);
        f.publishAndSettle(QStringLiteral("user:") + f.account.id, QStringLiteral("game_activity"),
                           {{"user_id", "u-alex"}, {"game", "Factorio"}});
        // The refresh keeps the same user id, so the entry must survive. Settling afterwards gives
        // an unwanted reset time to show before the map is compared.
        syncWait(f.auth().refreshUser());
        ServersFixture::settle();
        QCOMPARE(map(f), (GameActivityMap{{"u-alex", "Factorio"}}));
        f.switchTo(f.other);
        QCOMPARE(map(f), GameActivityMap{});
        // Topics are left and joined asynchronously, so these two checks poll, while the map
        // itself must be empty as soon as the switch is done.
        QTRY_VERIFY(!f.backend.joinedTopics().contains(QStringLiteral("user:") + f.account.id));
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("user:") + f.other.id));
    }
};

QTEST_MAIN(GameActivityTest)
#include "tst_game_activity.moc"
