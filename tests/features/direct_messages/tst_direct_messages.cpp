/*
 * Checks the conversation list without widgets: decoding a conversation, choosing its counterpart
 * and presence, the unread badge text, and how the notifier merges an opened conversation with the
 * fetched list. The first three are table-driven calls on plain values. The notifier tests build
 * their own fixture and queue slow or failing answers for the list request before signing in, then
 * follow the state through loading, error and reconnection while counting the requests the backend
 * received.
 */
#include <QJsonArray>
#include <QTest>

#include "features/direct_messages/dms_notifier.h"
#include "features/servers/servers_fixture.h"
#include "shared/utils/decode_error.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;
using ostrim::testing::ServersFixture;
using ostrim::testing::syncWait;

namespace {

// A conversation the backend already has, as if opened in an earlier session.
QString existingConversation(dev::Store& store, const QStringList& people)
{
    // Written straight into the store, so no client learns of it through an open call; it has to
    // come from fetching the list. The channel entry and its recipients are joined by the same id.
    const QString id = dev::Store::newId();
    store.channels.insert(id, {{"id", id}, {"server_id", QJsonValue::Null}, {"name", "earlier"}, {"type", "dm"}});
    store.recipients.insert(id, people);
    return id;
}

// Keeps the order of the list, so comparing the result checks positions as well as content.
QStringList idsOf(const QList<DmInfo>& dms)
{
    QStringList ids;
    for (const DmInfo& dm : dms) {
        ids << dm.id;
    }
    return ids;
}

} // namespace

class DirectMessagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reader_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("name"); // empty: the read fails
        QTest::addColumn<int>("members");
        QTest::newRow("full") << QJsonObject{{"id", "d1"}, {"name", "Weekend"}, {"members", QJsonArray{QJsonObject{}}}}
                              << "Weekend" << 1;
        // A missing name and a null one both decode to the default name, while an id that is not a
        // string, or a member that is not an object, makes the whole read fail.
        QTest::newRow("no name") << QJsonObject{{"id", "d1"}} << "Direct Message" << 0;
        QTest::newRow("null name") << QJsonObject{{"id", "d1"}, {"name", QJsonValue::Null}} << "Direct Message" << 0;
        QTest::newRow("numeric id") << QJsonObject{{"id", 7}} << QString() << 0;
        QTest::newRow("member not an object") << QJsonObject{{"id", "d1"}, {"members", QJsonArray{"u1"}}} << QString()
                                              << 0;
    }
    void reader()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, name);
        QFETCH(int, members);
        // An empty expected name marks a row that must throw. Should such a row decode after all,
        // the name comparison fails, because the default name is not empty. A row meant to succeed
        // therefore needs a non-empty name.
        try {
            const DmInfo dm = DmInfo::fromJson(json);
            QCOMPARE(dm.name, name);
            QCOMPARE(dm.members.size(), members);
        } catch (const TypeError&) {
            QVERIFY(name.isEmpty());
        }
    }

    void counterpartAndPresence_data()
    {
        QTest::addColumn<QJsonArray>("members");
        QTest::addColumn<QString>("live"); // "user=status", or empty
        QTest::addColumn<QString>("counterpart");
        QTest::addColumn<int>("presence"); // -1: no dot
        const QJsonObject me{{"user_id", "me"}, {"status", 1}};
        const QJsonObject bo{{"user_id", "bo"}, {"status", 2}};
        QTest::newRow("the other person") << QJsonArray{me, bo} << "" << "bo" << 2;
        // With nobody else in the conversation the choice falls back to oneself, with one's own
        // status.
        QTest::newRow("only oneself") << QJsonArray{me} << "" << "me" << 1;
        QTest::newRow("no members") << QJsonArray{} << "" << "" << -1;
        QTest::newRow("live presence wins") << QJsonArray{me, bo} << "bo=3" << "bo" << 3;
        // An unknown status is dropped, not clamped: 7 gives no dot. The same goes for the text
        // "2" in the next row, which is not converted to a number.
        QTest::newRow("a status out of range") << QJsonArray{me, QJsonObject{{"user_id", "bo"}, {"status", 7}}} << ""
                                               << "bo" << -1;
        QTest::newRow("a status as text") << QJsonArray{me, QJsonObject{{"user_id", "bo"}, {"status", "2"}}} << "" << "bo"
                                          << -1;
        // A valid status of 1 is not enough for a dot when the member has no user id.
        QTest::newRow("no user id, no dot") << QJsonArray{me, QJsonObject{{"status", 1}}} << "" << "" << -1;
    }
    void counterpartAndPresence()
    {
        QFETCH(QJsonArray, members);
        QFETCH(QString, live);
        QFETCH(QString, counterpart);
        QFETCH(int, presence);
        QJsonObject json{{"id", "d1"}, {"members", members}};
        const DmInfo dm = DmInfo::fromJson(json);
        PresenceMap map;
        // "bo=3" becomes the key "bo" with status 3. An empty string leaves the map empty, so the
        // status stored in the member decides.
        if (!live.isEmpty()) {
            map.insert(live.section('=', 0, 0), static_cast<UserStatus>(live.section('=', 1).toInt()));
        }
        const QJsonObject member = dmCounterpart(dm, QStringLiteral("me"));
        QCOMPARE(member.value("user_id").toString(), counterpart);
        const std::optional<UserStatus> shown = dmMemberPresence(member, map);
        // -1 stands for an absent value so that both sides compare as plain integers.
        QCOMPARE(shown ? int(*shown) : -1, presence);
    }

    void unreadBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "1";
        // 99 is the last count written out; from 100 on the text stays "99+".
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("thousands") << 4321 << "99+";
    }
    void unreadBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(unreadBadgeText(count), text);
    }

    void openingDuringTheFirstLoadKeepsTheBackendsListAndTheNewOne()
    {
        ServersFixture f;
        // The earlier conversation is with a third person, so opening one with `f.other` must add
        // a second entry instead of finding this one.
        const auto third = f.backend.createUser("cy@example.com", "cy", "correct horse", "Cy");
        const QString earlier = existingConversation(f.backend.store(), {f.account.id, third.id});
        dev::Injection slow;
        slow.method = QStringLiteral("GET");
        slow.pathContains = QStringLiteral("/dms");
        // Status 0 lets the request succeed and the delay merely holds its answer back for 300 ms,
        // the time in which the test must get its conversation opened.
        slow.status = 0;
        slow.delayMs = 300;
        f.backend.inject(slow);
        f.signIn();
        auto& dms = f.c.read(dmsProvider.ref());
        // Guards the premise: had the list already arrived, the rest would test an ordinary open.
        QVERIFY(dms.state().isLoading());
        const DmInfo opened = syncWait(dms.openDm(f.other.id));
        // The list has a value before the first load is answered, holding just the new
        // conversation.
        QCOMPARE(idsOf(*dms.valueOrNull()), QStringList{opened.id});
        QTRY_VERIFY(f.allAnswered() && dms.state().isData());
        QTRY_COMPARE(dms.valueOrNull()->size(), 2);
        QVERIFY(idsOf(*dms.valueOrNull()).contains(opened.id));
        QVERIFY(idsOf(*dms.valueOrNull()).contains(earlier));
    }

    // A failed list loads again when the connection returns while it is shown, else once it
    // is shown again.
    void aFailedLoadComesBackWithTheConnection_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("shown later") << false;
    }
    void aFailedLoadComesBackWithTheConnection()
    {
        QFETCH(bool, shown);
        ServersFixture f;
        const auto third = f.backend.createUser("cy@example.com", "cy", "correct horse", "Cy");
        existingConversation(f.backend.store(), {f.account.id, third.id});
        // Affects one request, so the next fetch of the list succeeds.
        dev::Injection failure;
        failure.method = QStringLiteral("GET");
        failure.pathContains = QStringLiteral("/dms");
        f.backend.inject(failure);
        f.signIn();
        // Holds the watch that makes the list count as shown. It is taken before the failure in
        // one row and after the reconnection in the other.
        std::optional<state::Watch> view;
        if (shown) {
            view = f.c.watch(dmsProvider.ref());
        }
        auto& dms = f.c.read(dmsProvider.ref());
        QTRY_VERIFY(dms.state().hasError());
        f.reconnect();
        if (!shown) {
            // Reading the provider does not count as showing it: the reconnection leaves the count
            // at 1 and the error in place until the watch below starts the second request.
            QTRY_VERIFY(f.allAnswered());
            QCOMPARE(f.backend.count("GET", "/dms"), 1);
            QVERIFY(dms.state().hasError());
            view = f.c.watch(dmsProvider.ref());
        }
        QTRY_VERIFY(dms.state().isData());
        QCOMPARE(dms.valueOrNull()->size(), 1);
        QCOMPARE(f.backend.count("GET", "/dms"), 2);
    }

    // A conversation opened while the list loads or after its load failed: when the fetch
    // of the rest fails as well, the list says so, and the next connection brings it all.
    void openingWhileTheListIsMissingThenFailingAgain_data()
    {
        QTest::addColumn<bool>("firstLoadFails");
        QTest::newRow("during the first load") << false;
        QTest::newRow("after a failed load") << true;
    }
    void openingWhileTheListIsMissingThenFailingAgain()
    {
        QFETCH(bool, firstLoadFails);
        ServersFixture f;
        const auto third = f.backend.createUser("cy@example.com", "cy", "correct horse", "Cy");
        const QString earlier = existingConversation(f.backend.store(), {f.account.id, third.id});
        // The first request either fails at once with 502 or succeeds after 300 ms. The next
        // injection fails the second request in both rows, and a third one is left to succeed.
        dev::Injection first{QStringLiteral("GET"), QStringLiteral("/dms"), 1, firstLoadFails ? 502 : 0};
        first.delayMs = firstLoadFails ? 0 : 300;
        f.backend.inject(first);
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/dms"), 1, 502});
        f.signIn();
        // Kept to the end of the test, since a failed list that nobody watches would not reload on
        // the reconnection.
        const state::Watch shown = f.c.watch(dmsProvider.ref());
        auto& dms = f.c.read(dmsProvider.ref());
        if (firstLoadFails) {
            QTRY_VERIFY(dms.state().hasError());
        }
        const DmInfo opened = syncWait(dms.openDm(f.other.id));
        // Opening a conversation while the list is missing starts a second fetch for the rest;
        // that is the one set up to fail.
        QTRY_COMPARE(f.backend.count("GET", "/dms"), 2);
        QTRY_VERIFY(f.allAnswered());
        ServersFixture::settle();
        // Error and value coexist here: the state reports the failure while the opened
        // conversation stays readable.
        QVERIFY(dms.state().hasError());
        QCOMPARE(idsOf(*dms.valueOrNull()), QStringList{opened.id});
        f.reconnect();
        QTRY_VERIFY(dms.state().isData());
        QCOMPARE(idsOf(*dms.valueOrNull()).size(), 2);
        QVERIFY(idsOf(*dms.valueOrNull()).contains(opened.id));
        QVERIFY(idsOf(*dms.valueOrNull()).contains(earlier));
    }

    void openingPutsANewConversationFirstAndAKnownOneNowhereNew()
    {
        ServersFixture f;
        const auto third = f.backend.createUser("cy@example.com", "cy", "correct horse", "Cy");
        f.signIn();
        auto& dms = f.c.read(dmsProvider.ref());
        const DmInfo withBo = syncWait(dms.openDm(f.other.id));
        QCOMPARE(withBo.name, QStringLiteral("Bo"));
        QTRY_COMPARE(dms.valueOrNull()->size(), 1);
        // A new conversation goes to the front, giving Cy, Bo. Opening Bo's again returns the same
        // id and leaves that order alone.
        const DmInfo withCy = syncWait(dms.openDm(third.id));
        QCOMPARE(dms.valueOrNull()->first().id, withCy.id);
        QCOMPARE(syncWait(dms.openDm(f.other.id)).id, withBo.id);
        QCOMPARE(dms.valueOrNull()->size(), 2);
        QCOMPARE(dms.valueOrNull()->first().id, withCy.id);
    }

    void theNextAccountSeesOnlyItsOwnConversations()
    {
        ServersFixture f;
        f.signIn();
        auto& dms = f.c.read(dmsProvider.ref());
        syncWait(dms.openDm(f.other.id));
        const auto third = f.backend.createUser("cy@example.com", "cy", "correct horse", "Cy");
        f.switchTo(third);
        // The provider is read again after the switch, so the check does not rest on the reference
        // obtained for the previous account.
        QTRY_VERIFY(f.c.read(dmsProvider.ref()).state().isData());
        QVERIFY(f.c.read(dmsProvider.ref()).valueOrNull()->isEmpty());
    }
};

// Runs with a QCoreApplication, so a test added here must not create widgets.
QTEST_GUILESS_MAIN(DirectMessagesTest)
#include "tst_direct_messages.moc"
