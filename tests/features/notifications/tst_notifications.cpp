/*
 * Drives the notifications notifier and the toast queue through the provider container of a
 * SessionFixture, then compares the state they hold. Each test builds its own fixture or state, so
 * no counts carry over between tests. Changes go in through the notifier's methods, or through
 * set() where a test needs a state ready-made, and results are read back from value(). The unread
 * queries run on a bare NotificationsState, since they depend on its fields alone.
 */
#include <QSignalSpy>
#include <QTest>

#include "features/auth/session_fixture.h"
#include "features/notifications/notifications_notifier.h"
#include "features/notifications/toast_queue.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;

using Counts = QMap<QString, int>;
using ServerMap = QMap<QString, QString>;

class NotificationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slot of the same name without _data once for each row. The two seeds always
    // come from servers s1 and s2, so the servers column shows which seed wrote the mapping last.
    void seedsOnlyChannelsNotYetFollowed_data()
    {
        QTest::addColumn<Counts>("firstSeed");
        QTest::addColumn<Counts>("secondSeed");
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<ServerMap>("servers");
        QTest::newRow("a new channel takes its count")
            << Counts{} << Counts{{"c1", 3}} << Counts{{"c1", 3}} << ServerMap{{"c1", "s2"}};
        // Count and mapping follow different rules: c1 keeps its 5 against the offered 3, yet its
        // server moves from s1 to s2.
        QTest::newRow("a followed channel keeps its count")
            << Counts{{"c1", 5}} << Counts{{"c1", 3}} << Counts{{"c1", 5}} << ServerMap{{"c1", "s2"}};
        // A seed that names no channel leaves the mapping alone too, so c1 still belongs to s1.
        QTest::newRow("an empty seed changes nothing")
            << Counts{{"c1", 5}} << Counts{} << Counts{{"c1", 5}} << ServerMap{{"c1", "s1"}};
    }
    void seedsOnlyChannelsNotYetFollowed()
    {
        // The alias is needed here: the comma in QMap<QString, int> would split the macro's
        // arguments.
        QFETCH(Counts, firstSeed);
        QFETCH(Counts, secondSeed);
        QFETCH(Counts, counts);
        QFETCH(ServerMap, servers);
        SessionFixture f;
        auto& n = f.c.read(notificationsProvider.ref());
        n.setServerChannelUnreads(firstSeed, QStringLiteral("s1"));
        n.setServerChannelUnreads(secondSeed, QStringLiteral("s2"));
        QCOMPARE(n.value().unreadChannelCounts, counts);
        QCOMPARE(n.value().channelServerMap, servers);
    }

    void aSeedThatChangesNothingPublishesNothing()
    {
        SessionFixture f;
        auto& n = f.c.read(notificationsProvider.ref());
        n.setServerChannelUnreads({{"c1", 2}}, QStringLiteral("s1"));
        // The spy is attached after the first seed, so the change that seed publishes is not
        // counted.
        QSignalSpy changes(&n, &state::Holder::changed);
        n.setServerChannelUnreads({{"c1", 2}}, QStringLiteral("s1"));
        // A different number is still no change: c1 is already followed with 2, so the 7 is
        // dropped, and its server stays the same.
        n.setServerChannelUnreads({{"c1", 7}}, QStringLiteral("s1"));
        QCOMPARE(changes.size(), 0);
    }

    // What the message list and the bell ask of the centre.
    void screenOperations()
    {
        SessionFixture f;
        auto& n = f.c.read(notificationsProvider.ref());
        n.setServerChannelUnreads({{"c1", 4}}, QStringLiteral("s1"));
        n.clearChannelUnread(QStringLiteral("c1"));
        // A cleared channel stays in the map at 0, while a cleared direct message below loses its
        // entry. The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(n.value().unreadChannelCounts, (Counts{{"c1", 0}}));
        // set() replaces the whole state, so the test edits a copy of the current one to keep the
        // channel counts.
        NotificationsState withDms = n.value();
        withDms.unreadDmCounts = {{"d1", 2}, {"d2", 1}};
        n.set(withDms);
        n.clearDmUnread(QStringLiteral("d1"));
        QCOMPARE(n.value().unreadDmCounts, (Counts{{"d2", 1}}));

        n.setActiveChannel(QStringLiteral("c1"));
        n.clearActiveChannel(QStringLiteral("c2")); // not the active one: stays
        QCOMPARE(n.value().activeChannelId, std::optional<QString>(QStringLiteral("c1")));
        n.clearActiveChannel(QStringLiteral("c1"));
        QCOMPARE(n.value().activeChannelId, std::nullopt);
    }

    void markAllReadLeavesMessageCounts()
    {
        SessionFixture f;
        auto& n = f.c.read(notificationsProvider.ref());
        NotificationsState s;
        s.notifications = {{"a", "mention", "t", "b", {}, false}, {"b", "friend_request", "t", "b", {}, true}};
        s.unreadFriendRequests = 2;
        s.unreadDmCounts = {{"d1", 3}};
        s.unreadChannelCounts = {{"c1", 5}};
        n.set(s);
        n.markAllRead();
        // The total is 0 while 3 direct messages and 5 channel messages remain, so totalUnread()
        // takes in neither of those counts.
        QCOMPARE(n.value().totalUnread(), 0);
        QCOMPARE(n.value().unreadFriendRequests, 0);
        QCOMPARE(n.value().unreadDmCounts, (Counts{{"d1", 3}}));
        QCOMPARE(n.value().unreadChannelCounts, (Counts{{"c1", 5}}));
    }

    // The fourth place goes to the newest toast; the three oldest stay.
    void toastQueueKeepsTheOldestThree()
    {
        SessionFixture f;
        auto& n = f.c.read(notificationsProvider.ref());
        // Messages 1 to 4 fill the queue; message 5 then takes the place of message 4.
        for (int i = 1; i <= 5; ++i) {
            n.showToast(QStringLiteral("message %1").arg(i));
        }
        auto& queue = f.c.read(toastQueueProvider.ref());
        QStringList bodies;
        for (const AppNotification& t : queue.value()) {
            QCOMPARE(t.type, QStringLiteral("system_message"));
            QCOMPARE(t.title, QStringLiteral("Server"));
            bodies << t.body;
        }
        QCOMPARE(bodies, (QStringList{"message 1", "message 2", "message 3", "message 5"}));
        QVERIFY(n.value().notifications.isEmpty());
        // Dismissal goes by id, not by position. Index 1 holds message 2, and once it is gone
        // message 3 moves up to that index.
        queue.dismiss(queue.value().at(1).id);
        QCOMPARE(queue.value().size(), 3);
        QCOMPARE(queue.value().at(1).body, QStringLiteral("message 3"));
    }

    void unreadQueries()
    {
        NotificationsState s;
        s.unreadChannelCounts = {{"c1", 0}, {"c2", 4}};
        s.channelServerMap = {{"c1", "quiet"}, {"c2", "busy"}, {"c3", "quiet"}};
        s.unreadDmCounts = {{"d1", 2}, {"d2", 3}};
        QVERIFY(s.serverHasUnread("busy"));
        QVERIFY(!s.serverHasUnread("quiet")); // mapped channels at 0 or without a count
        QVERIFY(!s.serverHasUnread("unknown"));
        QCOMPARE(s.totalUnreadDms(), 5);
        QCOMPARE(NotificationsState{}.totalUnreadDms(), 0);
    }

    void countsStartAfreshForTheNextSession()
    {
        SessionFixture f;
        // The signed-out start has to settle before the login begins.
        f.settled();
        f.loginAndConnect();
        auto& n = f.c.read(notificationsProvider.ref());
        n.setServerChannelUnreads({{"c1", 2}}, QStringLiteral("s1"));
        syncWait(f.auth().logout());
        // Reads the provider again instead of using n, so the check is on what the next reader
        // gets after the logout.
        QCOMPARE(f.c.read(notificationsProvider.ref()).value(), NotificationsState{});
    }
};

// Runs with a QCoreApplication only, so a test that needs a widget cannot be added here.
QTEST_GUILESS_MAIN(NotificationsTest)
#include "tst_notifications.moc"
