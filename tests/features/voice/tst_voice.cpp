/*
 * Checks a voice channel's occupant list and the session's deafening and disconnecting against the
 * fixture's development backend. The list tests open a Watch on the provider, wait for the fetch
 * or the topic they depend on, then change the backend's state, publish an event or inject an
 * answer, and compare the list or the number of requests. QTRY macros wait for what must happen;
 * settle() followed by a plain check covers what must not.
 */
#include <QJsonDocument>
#include <QTest>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"

#include "features/servers/servers_fixture.h"
#include "features/voice/voice_channel_users.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_session_notifier.h"
#include "tools/devbackend/dev_voice_state.h"

using namespace ostrim;
using ostrim::testing::ServersFixture;
using ostrim::testing::syncWait;

namespace {

// A signed-in account in a server with one voice channel.
struct VoiceFixture : ServersFixture {
    // These initializers run in the order of declaration, before the constructor body: the channel
    // needs the server's id, and the topic and path need the channel's. Keep that order when
    // adding fields.
    QString serverId = servers().addServer(account.id, QStringLiteral("Home"));
    QString channelId = servers().addChannel(serverId, servers().addCategory(serverId, QStringLiteral("Voice")),
                                             QStringLiteral("Lounge"), QStringLiteral("voice"));
    QString topic = QStringLiteral("channel:") + channelId;
    QString usersPath = QStringLiteral("/voice/channel/") + channelId + QStringLiteral("/users");

    VoiceFixture()
    {
        servers().addMember(serverId, other.id);
        signIn();
    }
    dev::VoiceStateModule& voice() { return backend.module<dev::VoiceStateModule>(); }
    VoiceChannelUsersNotifier& users() { return c.read(voiceChannelUsersProvider(channelId)); }
    QStringList occupants()
    {
        // Keeps the list's order and any duplicates, so comparing with a single id also shows that
        // nobody is listed twice.
        QStringList ids;
        for (const QJsonObject& u : users().value()) {
            ids << u.value(QStringLiteral("user_id")).toString();
        }
        return ids;
    }
    VoiceSessionNotifier& session() { return c.read(voiceSessionProvider.ref()); }
};

} // namespace

// Each test builds its own fixture, so they share no state and can run alone or in any order.
class VoiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void occupantsFollowTheChannelsTopic_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("fetches");
        QTest::newRow("voice state update") << "voice_state_update" << 1;
        QTest::newRow("another event of the topic") << "new_message" << 0;
    }
    void occupantsFollowTheChannelsTopic()
    {
        QFETCH(QString, event);
        QFETCH(int, fetches);
        VoiceFixture f;
        f.voice().join(f.other.id, f.channelId);
        state::Watch watch = f.c.watch(voiceChannelUsersProvider(f.channelId));
        QCOMPARE(f.occupants(), QStringList{}); // until the first answer
        QTRY_COMPARE(f.occupants(), QStringList{f.other.id});
        // Without this wait the event could go out before the subscription, and the row that
        // expects no fetch would pass without having received anything.
        QTRY_VERIFY(f.backend.joinedTopics().contains(f.topic));
        // Forgets the first fetch, so the counts below cover only what the event sets off.
        f.backend.clearRequests();
        f.publishAndSettle(f.topic, event);
        QTRY_COMPARE(f.backend.count("GET", f.usersPath), fetches);
        // With 0 expected, the comparison above holds at once, so only this second count shows
        // that no fetch follows. With 1 expected, it shows that there is no second fetch.
        ServersFixture::settle();
        QCOMPARE(f.backend.count("GET", f.usersPath), fetches);
    }

    void aJoinThroughTheBackendShowsUp()
    {
        VoiceFixture f;
        state::Watch watch = f.c.watch(voiceChannelUsersProvider(f.channelId));
        QTRY_VERIFY(f.backend.joinedTopics().contains(f.topic));
        // Both waits come before the join: the subscription must be there for the update to
        // arrive, and the first fetch must already have been sent.
        QTRY_COMPARE(f.backend.count("GET", f.usersPath), 1);
        f.voice().join(f.other.id, f.channelId);
        QTRY_COMPARE(f.occupants(), QStringList{f.other.id});
        f.voice().setFlag(f.other.id, QStringLiteral("muted"), true);
        // value(0) gives an empty object for an empty list, so the check reads false and is tried
        // again.
        QTRY_VERIFY(f.users().value().value(0).value(QStringLiteral("muted")).toBool());
        f.voice().leave(f.other.id);
        QTRY_COMPARE(f.occupants(), QStringList{});
    }

    void reconnectFetchesAgainAndAFailureKeepsTheList()
    {
        VoiceFixture f;
        f.voice().join(f.other.id, f.channelId);
        state::Watch watch = f.c.watch(voiceChannelUsersProvider(f.channelId));
        QTRY_COMPARE(f.occupants(), QStringList{f.other.id});
        f.backend.clearRequests();
        f.reconnect();
        QTRY_COMPARE(f.backend.count("GET", f.usersPath), 1);
        // Injected only once the reconnect's fetch has been counted, so that the failure falls on
        // the fetch the leave sets off.
        f.backend.inject({QStringLiteral("GET"), f.usersPath, 1, 500});
        f.voice().leave(f.other.id);
        QTRY_COMPARE(f.backend.count("GET", f.usersPath), 2);
        ServersFixture::settle();
        // The backend has no occupant by now, so the id still listed shows that the failed answer
        // did not replace the list.
        QCOMPARE(f.occupants(), QStringList{f.other.id});
    }

    // Two fetches overlap and the older one is answered last, with who was there before a
    // leave: the list keeps the leave.
    void onlyTheNewestFetchPublishes()
    {
        VoiceFixture f;
        f.voice().join(f.other.id, f.channelId);
        state::Watch watch = f.c.watch(voiceChannelUsersProvider(f.channelId));
        QTRY_COMPARE(f.occupants(), QStringList{f.other.id});
        // A request still open here would make the !allAnswered() check further down hold for the
        // wrong reason.
        QTRY_VERIFY(f.allAnswered());
        // Fetched directly while the other account is still in the channel, to be replayed later
        // as the outdated answer.
        const QJsonObject stale = syncWait(f.c.read(apiClientProvider.ref()).value()->get(f.usersPath)).object();
        dev::Injection late{QStringLiteral("GET"), f.usersPath, 1, 200, QJsonDocument(stale).toJson(QJsonDocument::Compact)};
        // 1.5 seconds leave time for the leave, the second fetch and the emptied list before the
        // old answer arrives.
        late.delayMs = 1500;
        f.backend.inject(late);
        // Published before the leave, so that this fetch takes the delayed answer and the leave's
        // fetch gets a current one.
        f.publishAndSettle(f.topic, QStringLiteral("voice_state_update"));
        f.voice().leave(f.other.id); // tells the topic, which fetches again
        QTRY_COMPARE(f.occupants(), QStringList{});
        QVERIFY(!f.allAnswered()); // the older fetch is still under way
        QTRY_VERIFY(f.allAnswered());
        ServersFixture::settle();
        QCOMPARE(f.occupants(), QStringList{});
    }

    void releasedBeforeTheAnswerDropsItAndLeavesTheTopic()
    {
        VoiceFixture f;
        f.voice().join(f.other.id, f.channelId);
        dev::Injection slow{QStringLiteral("GET"), f.usersPath, 1, 0};
        slow.delayMs = 300;
        f.backend.inject(slow);
        {
            // The Watch ends with this block and was the only one on the provider, so the provider
            // is released while the delayed answer can still be on its way.
            state::Watch watch = f.c.watch(voiceChannelUsersProvider(f.channelId));
            QTRY_VERIFY(f.backend.joinedTopics().contains(f.topic));
        }
        QTRY_VERIFY(!f.c.exists(voiceChannelUsersProvider(f.channelId)));
        QTRY_VERIFY(!f.backend.joinedTopics().contains(f.topic));
        // Ending the test sooner would skip the case it is about, an answer that arrives after the
        // release.
        QTRY_VERIFY(f.allAnswered());
        ServersFixture::settle(); // the late answer reaches nothing
    }

    void deafen_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("deafened");
        QTest::addColumn<bool>("inVoice"); // the backend refuses the change otherwise
        QTest::addColumn<QJsonObject>("sent");
        QTest::addColumn<bool>("mutedAfter");
        QTest::addColumn<bool>("deafenedAfter");
        QTest::newRow("deafening also mutes") << false << false << true
                                              << QJsonObject{{"deafened", true}, {"muted", true}} << true << true;
        QTest::newRow("undeafening also unmutes") << true << true << true
                                                  << QJsonObject{{"deafened", false}, {"muted", false}} << false << false;
        QTest::newRow("a refused change puts both back") << false << false << false
                                                         << QJsonObject{{"deafened", true}, {"muted", true}} << false
                                                         << false;
    }
    void deafen()
    {
        QFETCH(bool, muted);
        QFETCH(bool, deafened);
        QFETCH(bool, inVoice);
        QFETCH(QJsonObject, sent);
        QFETCH(bool, mutedAfter);
        QFETCH(bool, deafenedAfter);
        VoiceFixture f;
        // Only the backend learns of this join. The session is set below in every row, so in the
        // refused row it names a channel where the backend has no such occupant.
        if (inVoice) {
            f.voice().join(f.account.id, f.channelId);
        }
        f.session().set({f.channelId, QStringLiteral("Lounge"), true, muted, deafened, false});
        syncWait(f.session().toggleDeafen());
        // Relies on toggleDeafen() sending nothing after the change. In the refused row both flags
        // go out as true and yet end as false, so the change was sent and then undone.
        QCOMPARE(f.backend.requests().last().body.toObject(), sent);
        QCOMPARE(f.session().value().muted, mutedAfter);
        QCOMPARE(f.session().value().deafened, deafenedAfter);
    }

    void disconnectResetsEverythingEvenWhenTheBackendFails()
    {
        VoiceFixture f;
        // The session, level and speakers all start with values other than those expected at the
        // end, so untouched state cannot pass.
        f.session().set({f.channelId, QStringLiteral("Lounge"), true, true, false, false});
        f.c.read(voiceAudioLevelProvider.ref()).set(0.4);
        f.c.read(activeSpeakersProvider.ref()).set({f.other.id});
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/voice/leave"), 1, 500});
        syncWait(f.session().disconnect());
        // Exactly one request: the leave was tried, met the injected 500 and was not repeated.
        QCOMPARE(f.backend.count("POST", "/voice/leave"), 1);
        QCOMPARE(f.session().value(), VoiceSession{});
        QCOMPARE(f.c.read(voiceAudioLevelProvider.ref()).value(), 0.0);
        QVERIFY(f.c.read(activeSpeakersProvider.ref()).value().isEmpty());
    }
};

// Runs on QCoreApplication, so no test here may need a window. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(VoiceTest)
#include "tst_voice.moc"
