#include <QSignalSpy>
#include <QTest>

#include "features/auth/session_fixture.h"
#include "features/notifications/notifications_notifier.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;

using Counts = QMap<QString, int>;
using ServerMap = QMap<QString, QString>;

class NotificationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seedsOnlyChannelsNotYetFollowed_data()
    {
        QTest::addColumn<Counts>("firstSeed");
        QTest::addColumn<Counts>("secondSeed");
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<ServerMap>("servers");
        QTest::newRow("a new channel takes its count")
            << Counts{} << Counts{{"c1", 3}} << Counts{{"c1", 3}} << ServerMap{{"c1", "s2"}};
        QTest::newRow("a followed channel keeps its count")
            << Counts{{"c1", 5}} << Counts{{"c1", 3}} << Counts{{"c1", 5}} << ServerMap{{"c1", "s2"}};
        QTest::newRow("an empty seed changes nothing")
            << Counts{{"c1", 5}} << Counts{} << Counts{{"c1", 5}} << ServerMap{{"c1", "s1"}};
    }
    void seedsOnlyChannelsNotYetFollowed()
    {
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
        QSignalSpy changes(&n, &state::Holder::changed);
        n.setServerChannelUnreads({{"c1", 2}}, QStringLiteral("s1"));
        n.setServerChannelUnreads({{"c1", 7}}, QStringLiteral("s1"));
        QCOMPARE(changes.size(), 0);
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
        f.settled();
        f.loginAndConnect();
        auto& n = f.c.read(notificationsProvider.ref());
        n.setServerChannelUnreads({{"c1", 2}}, QStringLiteral("s1"));
        syncWait(f.auth().logout());
        QCOMPARE(f.c.read(notificationsProvider.ref()).value(), NotificationsState{});
    }
};

QTEST_GUILESS_MAIN(NotificationsTest)
#include "tst_notifications.moc"
