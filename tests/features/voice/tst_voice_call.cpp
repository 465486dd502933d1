// One call from the client over the real room layer: the channel view joins a voice channel
// of the local voice server and a second participant talks to us. Both sides' levels and
// speaking marks, mute, deafen and leaving are checked where the user sees them and where
// the sound goes. Runs inside a network namespace of its own (root, as CI runs), else skips.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "core/router/dialog_host.h"
#include "core/settings/prefs_controller.h"
#include "core/voice_room/media_stack.h"
#include "core/voice_room/voice_room_factory.h"
#include "features/voice/live_call_fixture.h"
#include "features/voice/presentation/voice_control_button.h"
#include "features/voice/presentation/voice_user_tile.h"
#include "features/voice/presentation/voice_channel_view.h"
#include "features/voice/voice_tiles.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_session_notifier.h"
#include "features/voice/voice_settings.h"
#include "shared/widgets/overlay_test_support.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/widget_test_support.h"
#include "tools/devbackend/dev_voice.h"
#include "tools/devbackend/dev_voice_state.h"
#include "core/storage/sync_wait.h"
#include "core/voice_room/voice_test_support.h"

using namespace ostrim;
using namespace ostrim::testing;

Q_DECLARE_METATYPE(ostrim::testing::Cut)

namespace {

constexpr int kWait = 60000; // ms; a bound on waiting for the call under any load, not a speed target

// The call's rooms run on the engine with a tone for a microphone and a recorder for a
// speaker, and the window has a dialog host.
struct CallFixture : LiveCallFixture {
    explicit CallFixture(const VoiceServer& server)
        : LiveCallFixture(server, QSize(900, 760), std::make_shared<ToneBackend>())
    {
        DialogHost::install(window.window.get());
        start();
    }

    // The channel's view on screen, which joins its call; `serverName` as the channel screen
    // hands it over.
    VoiceChannelView* show(const QString& channel, const QString& name, const QString& serverName = {})
    {
        auto* view = new VoiceChannelView(c, channel, name);
        view->setServerName(serverName);
        view->setFixedSize(760, 640);
        window.add(view);
        return window.show() ? view : nullptr;
    }
    // The Lounge on screen, in its call on `server` (started here, and telling the backend
    // who left); null if it did not get there.
    VoiceChannelView* joinOn(VoiceServer& server)
    {
        server.webhook = backend.apiBase().toString() + QStringLiteral("/voice/webhook");
        if (!server.start()) {
            return nullptr;
        }
        backend.module<dev::VoiceModule>().configure(server.url, server.apiKey, server.apiSecret);
        VoiceChannelView* view = show(lounge, QStringLiteral("Lounge"));
        const bool joined = view && QTest::qWaitFor([view] { return view->isConnectedHere() && !view->isJoining(); }, kWait);
        return joined ? view : nullptr;
    }
    // The newest toast on show, or nothing.
    QString toast() const
    {
        const QStringList texts = test::toastTexts(window.window.get());
        return texts.isEmpty() ? QString() : texts.last();
    }
};

} // namespace

class VoiceCallTest : public QObject {
    Q_OBJECT
public:
    explicit VoiceCallTest(QString networkProblem) : _networkProblem(std::move(networkProblem)) {}

private:
    QString _networkProblem;
    std::unique_ptr<VoiceServer> _server;

private Q_SLOTS:
    void initTestCase()
    {
        OSTRIM_REQUIRE_LIVE_CALLS(_networkProblem);
        _server = std::make_unique<VoiceServer>();
        QVERIFY(_server->start());
    }

    // A case that failed while the network was cut leaves it whole for the next.
    void cleanup() { restoreNetwork(); }

    void aCallFromTheChannelView()
    {
        CallFixture f(*_server);
        f.audio->toneHz = 660;
        auto* view = new VoiceChannelView(f.c, f.lounge, QStringLiteral("Lounge"));
        view->setFixedSize(760, 640);
        f.window.add(view);
        QVERIFY(f.window.show());
        QTRY_VERIFY_WITH_TIMEOUT(view->isConnectedHere() && !view->isJoining(), kWait);
        voice::VoiceRoom* room = f.session().room();
        QVERIFY(room);
        QCOMPARE(room->connectionState(), voice::RoomConnectionState::connected);
        QCOMPARE(f.backend.module<dev::VoiceStateModule>().channelOf(f.account.id), f.lounge);

        // Bo comes in, announced to the backend as the client would be, and speaks.
        f.backend.module<dev::VoiceStateModule>().join(f.other.id, f.lounge);
        Peer bo(_server->url, f.peerToken(), 440);
        QTRY_VERIFY_WITH_TIMEOUT(tileOf(view, f.other.id) && tileOf(view, f.account.id), kWait);

        // Our own tone lights our row; theirs reaches our speaker and marks them speaking.
        QTRY_COMPARE_WITH_TIMEOUT(view->levelWord(), QStringLiteral("Speaking"), kWait);
        QVERIFY(tileOf(view, f.account.id)->info().speaking);
        QVERIFY(f.c.read(voiceAudioLevelProvider.ref()).value() > 0.2);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(bo.heardFrom(f.account.id).hz - 660) < 15, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(f.audio->heard().hz - 440) < 15 && f.audio->heard().rms > 0.05, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(tileOf(view, f.other.id)->info().speaking, kWait);

        // Bo goes quiet: the mark follows, and so does what we hear.
        bo.command("silence");
        QTRY_VERIFY_WITH_TIMEOUT(!tileOf(view, f.other.id)->info().speaking, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.audio->heard().rms < 0.01, kWait);
        bo.command("tone 440");
        QTRY_VERIFY_WITH_TIMEOUT(f.audio->heard().rms > 0.05, kWait);

        // Mute from the control bar: Bo hears nothing of us and our row says so.
        view->muteButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.session().value().muted, kWait);
        QCOMPARE(view->levelWord(), QStringLiteral("Muted"));
        QTRY_VERIFY_WITH_TIMEOUT(bo.heardFrom(f.account.id).rms < 0.01, kWait);
        view->muteButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.session().value().muted, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(bo.heardFrom(f.account.id).hz - 660) < 15, kWait);

        // Deafen: Bo still sends, we play nothing and send nothing; undeafen brings both back.
        view->deafenButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.session().value().deafened && f.session().value().muted, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.audio->heard().rms < 0.001, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(bo.heardFrom(f.account.id).rms < 0.01, kWait);
        view->deafenButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.session().value().deafened && !f.session().value().muted, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(f.audio->heard().hz - 440) < 15, kWait);

        // Leaving ends the call on every side: the backend, the server, our devices.
        view->disconnectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.session().value().connected, kWait);
        QVERIFY(!f.session().room());
        QVERIFY(view->joinBar()->isVisible());
        QVERIFY(f.backend.module<dev::VoiceStateModule>().channelOf(f.account.id).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.audio->inputsOpen, 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.audio->outputsOpen, 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!bo.last(QStringLiteral("participants"))
                                      .value_or(QJsonObject{})
                                      .value(QStringLiteral("identities"))
                                      .toVariant()
                                      .toStringList()
                                      .contains(f.account.id),
                                 kWait);
        QCOMPARE(f.c.read(voiceAudioLevelProvider.ref()).value(), 0.0);
    }

    // Media stops coming while the engine still calls the call connected (for several
    // seconds of a cut it does, and renders silence): the call says what is true from what
    // arrives, and nobody is shown speaking; once media flows again it reads connected, and
    // both sides hear each other. Our whole path cut reads reconnecting; our path up, its
    // connectivity checks answered, while the audio stops (the media dropped on the way, or
    // Bo's own path cut) reads as no audio.
    void aCallShowsWhatArrivesThroughACut_data()
    {
        QTest::addColumn<Cut>("cut");
        QTest::addColumn<QString>("shown");
        QTest::newRow("our path") << Cut::media << QStringLiteral("Reconnecting…");
        QTest::newRow("media but the checks") << Cut::mediaButChecks << QStringLiteral("No audio from the server");
        QTest::newRow("the other's path") << Cut::otherUsersMedia << QStringLiteral("No audio from the server");
    }
    void aCallShowsWhatArrivesThroughACut()
    {
        QFETCH(Cut, cut);
        QFETCH(QString, shown);
        CallFixture f(*_server);
        VoiceChannelView* view = f.show(f.lounge, QStringLiteral("Lounge"));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->isConnectedHere() && !view->isJoining(), kWait);
        f.backend.module<dev::VoiceStateModule>().join(f.other.id, f.lounge);
        Peer bo(_server->url, f.peerToken(), 440, cut == Cut::otherUsersMedia);
        QTRY_VERIFY_WITH_TIMEOUT(tileOf(view, f.other.id) && tileOf(view, f.other.id)->info().speaking, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(f.audio->heard().hz - 440) < 15, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Connected · 2 people"), kWait);

        QVERIFY(cutNetwork(cut));
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), shown, kWait);
        QVERIFY(!tileOf(view, f.other.id)->info().speaking);
        restoreNetwork();
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Connected · 2 people"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(tileOf(view, f.other.id) && tileOf(view, f.other.id)->info().speaking, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(bo.heardFrom(f.account.id).hz - 660) < 15, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(f.audio->heard().hz - 440) < 15, kWait);
    }

    // Our link alone goes down for 40 s, long enough that the server puts our session out
    // and the engine gives it up: the call waits for the engine to rejoin rather than ending
    // meanwhile, and once the link is back both directions are heard again, together, and
    // the channel counts us in.
    void aCallBackFromACutOfOurLinkAloneIsHeardBothWays()
    {
        CallFixture f(*_server);
        VoiceServer server;
        server.otherUser = true;
        VoiceChannelView* view = f.joinOn(server);
        QVERIFY(view);
        auto& voiceState = f.backend.module<dev::VoiceStateModule>();
        voiceState.join(f.other.id, f.lounge);
        Peer bo(server.url, f.peerToken(), 440, true);
        const auto weHearBo = [&] { return std::abs(f.audio->heard().hz - 440) < 15 && f.audio->heard().rms > 0.05; };
        const auto boHearsUs = [&] {
            return std::abs(bo.heardFrom(f.account.id).hz - 660) < 15 && bo.heardFrom(f.account.id).rms > 0.05;
        };
        QTRY_VERIFY_WITH_TIMEOUT(weHearBo() && boHearsUs(), kWait);

        QVERIFY(cutNetwork(Cut::ourLink, QUrl(server.url).port()));
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Reconnecting…"), kWait);
        constexpr int kCut = 40000; // ms: how long the link stays down
        QVERIFY2(!QTest::qWaitFor([&] { return !f.session().value().connected; }, kCut), "the call ended during the cut");
        restoreNetwork();
        QTRY_VERIFY_WITH_TIMEOUT(weHearBo() || boHearsUs(), kWait);
        // A bound on the second direction, not a speed target: it comes within a second or
        // two of the first; once it took half a minute.
        constexpr int kTogether = 10000;
        QTRY_VERIFY_WITH_TIMEOUT(weHearBo() && boHearsUs(), kTogether);
        QVERIFY(f.session().value().connected);
        QTRY_COMPARE_WITH_TIMEOUT(voiceState.channelOf(f.account.id), f.lounge, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Connected · 2 people"), kWait);
    }

    // The link to the voice server goes down for long enough that the server puts us out
    // and tells the backend; once it is back the call is back, and the channel counts us in.
    void aCallBackFromALinkCutIsInTheChannelAgain()
    {
        CallFixture f(*_server);
        VoiceServer server;
        VoiceChannelView* view = f.joinOn(server);
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Connected · 1 person"), kWait);

        QVERIFY(cutNetwork(Cut::link, QUrl(server.url).port()));
        QTRY_VERIFY_WITH_TIMEOUT(f.backend.module<dev::VoiceStateModule>().channelOf(f.account.id).isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Reconnecting…"), kWait);
        restoreNetwork();
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.module<dev::VoiceStateModule>().channelOf(f.account.id), f.lounge, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Connected · 1 person"), kWait);
        QVERIFY(f.session().value().connected);
    }

    // The same user joins the channel from another client: this one is told so and leaves
    // the call to the other, which keeps it; the backend still has the user in the channel.
    void aCallTakenOverByAnotherClientOfTheUserEndsHere()
    {
        CallFixture f(*_server);
        VoiceChannelView* view = f.show(f.lounge, QStringLiteral("Lounge"));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->isConnectedHere() && !view->isJoining(), kWait);
        auto& voiceState = f.backend.module<dev::VoiceStateModule>();
        QCOMPARE(voiceState.channelOf(f.account.id), f.lounge);

        auto elsewhere = voice::mediaStack()->createRoom({}, std::make_shared<ToneBackend>());
        syncWait(elsewhere->connect(_server->url, f.backend.module<dev::VoiceModule>().mintToken(
                                                      f.account.id, QStringLiteral("Me"), f.lounge)));
        QTRY_VERIFY_WITH_TIMEOUT(!f.session().value().connected, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.toast(), QStringLiteral("You joined this channel elsewhere."), kWait);
        QVERIFY(!f.session().room());
        QCOMPARE(voiceState.channelOf(f.account.id), f.lounge);
        QCOMPARE(elsewhere->connectionState(), voice::RoomConnectionState::connected);
        syncWait(elsewhere->disconnect());
    }

    // The link stays down: the call does not read "Reconnecting…" for ever; it ends in a
    // bounded time with the error toast, and the backend hears of the leave.
    void aLinkThatStaysDownEndsTheCall()
    {
        CallFixture f(*_server);
        VoiceChannelView* view = f.show(f.lounge, QStringLiteral("Lounge"));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->isConnectedHere() && !view->isJoining(), kWait);

        QVERIFY(cutNetwork(Cut::link, QUrl(_server->url).port()));
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Reconnecting…"), kWait);
        constexpr int kGivingUp = 180000; // well past the bound, which the engine alone never reaches
        QTRY_VERIFY_WITH_TIMEOUT(!f.session().value().connected, kGivingUp);
        QTRY_COMPARE_WITH_TIMEOUT(
            f.toast(), QStringLiteral("Lost the connection to voice and could not get it back. You have left the call."),
            kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->joinBar()->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.backend.module<dev::VoiceStateModule>().channelOf(f.account.id).isEmpty(), kWait);
    }

    // A member put out of the server mid-call (a kick or a ban) is told so, by the server's
    // name, and is out of the call.
    void aMemberPutOutOfTheServerIsToldSo()
    {
        CallFixture f(*_server);
        const QString place = f.servers().addServer(f.other.id, QStringLiteral("Bo's place"));
        const QString hangout = f.servers().addChannel(place, f.servers().addCategory(place, QStringLiteral("Voice")),
                                                       QStringLiteral("Hangout"), QStringLiteral("voice"));
        f.servers().addMember(place, f.account.id);
        VoiceChannelView* view = f.show(hangout, QStringLiteral("Hangout"), QStringLiteral("Bo's place"));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->isConnectedHere() && !view->isJoining(), kWait);

        f.servers().removeMember(place, f.account.id);
        QTRY_VERIFY_WITH_TIMEOUT(!f.session().value().connected, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.toast(), QStringLiteral("You were removed from Bo's place."), kWait);
        QVERIFY(!f.session().room());
    }

    // The voice server dies mid-call: while the engine tries to get back the view and the
    // sidebar say it is reconnecting; when it gives up the user is told, and the backend
    // hears of the leave, so nobody sees a ghost.
    void aServerThatDiesMidCallIsShownAsItIs()
    {
        VoiceServer doomed;
        QVERIFY(doomed.start());
        CallFixture f(doomed);
        auto* view = new VoiceChannelView(f.c, f.lounge, QStringLiteral("Lounge"));
        view->setFixedSize(760, 640);
        f.window.add(view);
        QVERIFY(f.window.show());
        QTRY_VERIFY_WITH_TIMEOUT(view->isConnectedHere() && !view->isJoining(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->badgeText().startsWith(QLatin1String("Connected")), kWait);
        QCOMPARE(f.backend.module<dev::VoiceStateModule>().channelOf(f.account.id), f.lounge);

        doomed.kill();
        QTRY_COMPARE_WITH_TIMEOUT(view->badgeText(), QStringLiteral("Reconnecting…"), kWait);
        QVERIFY(f.session().value().reconnecting);
        // The engine gives up in its own time (tens of seconds).
        constexpr int kGivingUp = 120000;
        QTRY_VERIFY_WITH_TIMEOUT(!f.session().value().connected, kGivingUp);
        QTRY_VERIFY_WITH_TIMEOUT(rootOverlay(f.window.window.get())->findChild<ostrim::detail::ToastHost*>(), kWait);
        QCOMPARE(rootOverlay(f.window.window.get())->findChild<ostrim::detail::ToastHost*>()->message(),
                 QStringLiteral("Lost the connection to voice and could not get it back. You have left the call."));
        QTRY_VERIFY_WITH_TIMEOUT(view->joinBar()->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.backend.module<dev::VoiceStateModule>().channelOf(f.account.id).isEmpty(), kWait);
    }
};

OSTRIM_TEST_NETWORK_MAIN(QApplication, VoiceCallTest)

#include "tst_voice_call.moc"
