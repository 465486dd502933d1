/*
 * Drives the client's presence map with events sent over the realtime socket and checks both
 * results: the map and the signed-in user's own status. The fixture logs in, listens to the map
 * and waits for the user topic before a test sends anything. Each test then publishes payloads and
 * reads the state afterwards. Because a change of the own status rebuilds the map, the table test
 * looks through the recorded values and not just the last one.
 */
#include <QSignalSpy>
#include <QTest>

#include "features/auth/session_fixture.h"
#include "features/servers/user_presence.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;

namespace {

struct PresenceFixture : SessionFixture {
    state::Watch presenceWatch;
    QList<PresenceMap> published; // every value the map took

    PresenceMap presence() { return c.read(userPresenceProvider.ref()).value(); }

    PresenceFixture()
    {
        settled();
        loginAndConnect();
        presenceWatch = c.listen<UserPresenceNotifier>(userPresenceProvider.ref(),
                                                       [this](UserPresenceNotifier& h) { published << h.value(); });
        QTRY_COMPARE(realtime().state(), ConnectionState::connected);
        // Both holders follow the user topic; it is joined once.
        QTRY_VERIFY(backend.joinedTopics().contains(userTopic()));
    }

    // Dereferences the session value and its user, so call it only while signed in.
    UserStatus ownStatus() { return auth().valueOrNull()->currentUser->status; }

    // Publishes on the user topic and waits until the client has handled it: a marker
    // event sent right after arrives later on the same socket.
    void publish(const QJsonObject& payload)
    {
        bool marker = false;
        auto unsubscribe = realtime().subscribe(userTopic(), [&](const RealtimeMessage& m) {
            // The presence event reaches this handler too, so the flag is set by the marker alone
            // and stays set whatever follows.
            marker = marker || m.event == QLatin1String("marker");
        });
        backend.publish(userTopic(), QStringLiteral("presence_update"), payload);
        backend.publish(userTopic(), QStringLiteral("marker"), {});
        QTRY_VERIFY(marker);
        unsubscribe();
    }
};

} // namespace

class PresenceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The account id is known only once a fixture exists, so rows write SELF and events() puts the
    // real id in.
    void events_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<int>("ownStatus"); // -1: unchanged
        QTest::addColumn<QString>("mappedId");
        QTest::addColumn<int>("mappedStatus"); // -1: no entry
        const QString other = QStringLiteral("someone-else");
        QTest::newRow("another user on the own topic")
            << QJsonObject{{QStringLiteral("user_id"), other}, {QStringLiteral("status"), 2}} << -1 << other << 2;
        // The two results differ here: the session takes manual status 3, while the map records
        // the plain status 1.
        QTest::newRow("manual status wins for the session")
            << QJsonObject{{QStringLiteral("user_id"), QStringLiteral("SELF")}, {QStringLiteral("status"), 1}, {QStringLiteral("manual_status"), 3}}
            << 3 << QStringLiteral("SELF") << 1;
        // With no user id the status goes to the own session, which becomes 2, and the map gets no
        // entry.
        QTest::newRow("without user id") << QJsonObject{{QStringLiteral("status"), 2}} << 2 << QString() << -1;
        QTest::newRow("status out of range") << QJsonObject{{QStringLiteral("user_id"), other}, {QStringLiteral("status"), 4}} << -1 << other << -1;
        // The text "2" is not converted to a number, so neither the session nor the map changes.
        QTest::newRow("status as text")
            << QJsonObject{{QStringLiteral("user_id"), QStringLiteral("SELF")}, {QStringLiteral("status"), QStringLiteral("2")}} << -1
            << QStringLiteral("SELF") << -1;
        QTest::newRow("whole number as a real") << QJsonObject{{QStringLiteral("user_id"), other}, {QStringLiteral("status"), 3.0}} << -1 << other << 3;
    }
    void events()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(int, ownStatus);
        QFETCH(QString, mappedId);
        QFETCH(int, mappedStatus);
        PresenceFixture f;
        if (payload.value(QStringLiteral("user_id")) == QJsonValue(QStringLiteral("SELF"))) {
            payload.insert(QStringLiteral("user_id"), f.account.id);
        }
        if (mappedId == QLatin1String("SELF")) {
            mappedId = f.account.id;
        }
        const UserStatus before = f.ownStatus();
        // Drops what the map took during login, so the loop below sees only values caused by this
        // payload.
        f.published.clear();
        f.publish(payload);
        QCOMPARE(int(f.ownStatus()), ownStatus < 0 ? int(before) : ownStatus);
        // A change of the own status also rebuilds the map, so look at every value it took.
        bool recorded = false;
        for (const PresenceMap& map : f.published) {
            // For a row with -1 no value may hold the id at all. For the others one match is
            // enough: {SELF: 1} followed by an empty rebuilt map still counts as recorded.
            QVERIFY(mappedStatus >= 0 || !map.contains(mappedId));
            recorded = recorded || (map.contains(mappedId) && int(map.value(mappedId)) == mappedStatus);
        }
        QCOMPARE(recorded, mappedStatus >= 0);
    }

    void ownStatusChangeRebuildsTheMap()
    {
        PresenceFixture f;
        f.publish({{QStringLiteral("user_id"), QStringLiteral("u2")}, {QStringLiteral("status"), 1}});
        QCOMPARE(int(f.presence().value(QStringLiteral("u2"))), int(UserStatus::online));
        f.auth().setStatusLocally(UserStatus::dnd);
        QVERIFY(f.presence().isEmpty()); // entries received before are gone
        // The user topic is still followed by the session, so it stays joined.
        f.publish({{QStringLiteral("user_id"), QStringLiteral("u3")}, {QStringLiteral("status"), 2}});
        // Comparing the whole map also shows that u2 did not come back with the new event.
        QCOMPARE(f.presence(), (PresenceMap{{QStringLiteral("u3"), UserStatus::idle}}));
        QVERIFY(f.backend.joinedTopics().contains(f.userTopic()));
    }

    void emptyWhileSignedOut()
    {
        PresenceFixture f;
        // Fills the map first, so that finding it empty after the logout means something.
        f.publish({{QStringLiteral("user_id"), QStringLiteral("u2")}, {QStringLiteral("status"), 1}});
        syncWait(f.auth().logout());
        QVERIFY(f.presence().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PresenceTest)
#include "tst_presence.moc"
