// The room layer in a real call: our room and a second participant in one room of the
// local voice server, on a private network.

#include <QDir>
#include <QJsonObject>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWebSocket>

#include <qcoro/qcorotask.h>

#include <algorithm>

#include "backend_fixture.h"
#include "core/voice_room/media_stack.h"
#include "core/voice_room/screen_capture.h"
#include "pulse_test_server.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_voice.h"
#include "tools/devbackend/dev_voice_state.h"
#include "voice_test_support.h"

using namespace ostrim;
using namespace ostrim::voice;
using namespace ostrim::testing;

namespace {

constexpr int kWait = 60000; // ms; a bound on waiting for the call under any load, not a speed target
const QString kPeer = QStringLiteral("peer-user");

// Threads of this process, to see a call give back what it started.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// One colour over the whole screen, for a share whose colours can be checked.
class SolidScreen : public QRasterWindow {
public:
    explicit SolidScreen(QColor colour) : _colour(colour)
    {
        setFlag(Qt::FramelessWindowHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), _colour); }

private:
    QColor _colour;
};

// Within what a lossy codec and its colour conversion change of a flat colour.
bool sameColour(QColor seen, QColor expected)
{
    constexpr int kTolerance = 16;
    return std::abs(seen.red() - expected.red()) <= kTolerance && std::abs(seen.green() - expected.green()) <= kTolerance &&
           std::abs(seen.blue() - expected.blue()) <= kTolerance;
}

} // namespace

class VoiceRoomTest : public QObject {
    Q_OBJECT
public:
    explicit VoiceRoomTest(QString networkProblem) : _networkProblem(std::move(networkProblem)) {}

private:
    struct Call {
        std::shared_ptr<ToneBackend> audio = std::make_shared<ToneBackend>();
        std::unique_ptr<VoiceRoom> room;
        std::unique_ptr<Peer> peer;
    };

    // Tones are what a noise suppressor removes: the calls that measure tones capture without
    // processing unless a case asks for it.
    static RoomOptions plainCapture()
    {
        RoomOptions options;
        options.defaultAudioCaptureOptions.noiseSuppression = false;
        options.defaultAudioCaptureOptions.echoCancellation = false;
        options.defaultAudioCaptureOptions.autoGainControl = false;
        return options;
    }

    // Our room joins with the token the backend hands out, microphone on; the peer joins too.
    std::unique_ptr<Call> join(int peerHz, double ourHz, RoomOptions options = plainCapture(), bool echo = false,
                               bool microphone = true, bool systemDevices = false)
    {
        auto call = ourCall(ourHz, std::move(options), echo, microphone, systemDevices);
        if (call) {
            call->peer = std::make_unique<Peer>(_server->url,
                                                voiceModule().mintToken(kPeer, QStringLiteral("Peer"), _channel), peerHz);
        }
        return call;
    }

    // Our room alone; on the system's devices instead of the tone and the recorder, if asked.
    std::unique_ptr<Call> ourCall(double ourHz, RoomOptions options = plainCapture(), bool echo = false,
                                  bool microphone = true, bool systemDevices = false)
    {
        auto call = std::make_unique<Call>();
        call->audio->toneHz = ourHz;
        call->audio->echo = echo;
        HttpClient client({_backend->backend.apiBase(), {}, {}, {}});
        ApiRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/voice/token");
        request.headers = {{"Authorization", "Bearer " + _backend->accessToken().value_or(QString()).toUtf8()}};
        request.body = QJsonObject{{QStringLiteral("channel_id"), _channel}};
        const QJsonObject answer = syncWait(client.send(request)).object();
        if (answer.value(QStringLiteral("url")).toString() != _server->url) {
            qWarning() << "the backend names another voice server";
            return nullptr;
        }
        call->room = systemDevices ? mediaStack()->createRoom(options) : mediaStack()->createRoom(options, call->audio);
        syncWait(call->room->connect(_server->url, answer.value(QStringLiteral("token")).toString()));
        if (microphone) {
            syncWait(call->room->localParticipant()->setMicrophoneEnabled(true));
        }
        return call;
    }

    static bool hearEachOther(const Call& call, const QString& ourIdentity)
    {
        return call.peer->heardFrom(ourIdentity).rms > 0.05 && call.audio->heard().rms > 0.05;
    }

    dev::VoiceModule& voiceModule() { return _backend->backend.module<dev::VoiceModule>(); }
    dev::VoiceStateModule& voiceState() { return _backend->backend.module<dev::VoiceStateModule>(); }
    QString ourIdentity() const { return _backend->account.id; }

    static std::shared_ptr<RemoteAudioTrack> peerAudio(VoiceRoom& room)
    {
        const auto peer = room.remoteParticipant(kPeer);
        if (!peer || peer->audioTrackPublications.isEmpty()) {
            return nullptr;
        }
        return std::dynamic_pointer_cast<RemoteAudioTrack>(peer->audioTrackPublications.first().track);
    }

    // The newest picture of the peer's screen share here; null while there is none.
    static QImage peerSharePicture(VoiceRoom& room)
    {
        const auto peer = room.remoteParticipant(kPeer);
        const auto share = peer ? peer->screenSharePublication : std::nullopt;
        const auto video = share ? std::dynamic_pointer_cast<VideoTrack>(share->track) : nullptr;
        return video ? video->latestFrame() : QImage();
    }

    // Our screen shared at 640x360 and 15 frames a second.
    static std::shared_ptr<LocalVideoTrack> shareOurScreen(LocalParticipant& local)
    {
        ScreenShareCaptureOptions capture;
        capture.params = {640, 360, {1'000'000, 15}};
        capture.maxFrameRate = 15;
        auto track = syncWait(local.createScreenShareTrack(capture));
        VideoPublishOptions publish;
        publish.videoEncoding = VideoEncoding{1'000'000, 15};
        publish.degradationPreference = DegradationPreference::maintainResolution;
        syncWait(local.publishVideoTrack(track, publish));
        return track;
    }

    QString _networkProblem;
    std::unique_ptr<PulseServer> _pulse; // null: no sound server here
    QString _serverId;
    QString _channel;
    std::unique_ptr<VoiceServer> _server;
    std::unique_ptr<BackendFixture> _backend;

private Q_SLOTS:
    void initTestCase()
    {
        OSTRIM_REQUIRE_LIVE_CALLS(_networkProblem);
        // Before anything opens a system device: the sound server is chosen then.
        _pulse = std::make_unique<PulseServer>();
        if (const QString problem = _pulse->start(); !problem.isEmpty()) {
            qWarning().noquote() << "No sound server for the cases on the system's devices:" << problem;
            _pulse.reset();
        }
        _backend = std::make_unique<BackendFixture>();
        _server = std::make_unique<VoiceServer>();
        _server->webhook = _backend->backend.apiBase().toString() + QStringLiteral("/voice/webhook");
        QVERIFY(_server->start());
        // Tokens are handed out only for a voice channel of one's own server.
        auto& servers = _backend->backend.module<dev::ServersModule>();
        _serverId = servers.addServer(_backend->account.id, QStringLiteral("Calls"));
        _channel = servers.addChannel(_serverId, servers.addCategory(_serverId, QStringLiteral("Voice")),
                                      QStringLiteral("Room"), QStringLiteral("voice"));
        _backend->signIn();
        voiceModule().configure(_server->url, _server->apiKey, _server->apiSecret);
    }

    // A case that failed while the network was cut leaves it whole for the next.
    void cleanup() { restoreNetwork(); }

    void bothSidesHearEachOtherAndSeeWhoSpeaks()
    {
        auto call = join(440, 660);
        QVERIFY(call);
        VoiceRoom& room = *call->room;
        QCOMPARE(room.connectionState(), RoomConnectionState::connected);
        QCOMPARE(room.localParticipant()->identity(), ourIdentity());
        QCOMPARE(room.localParticipant()->audioTrackPublications().size(), 1);

        // The peer hears our 660 Hz, we hear its 440 Hz.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(call->peer->heardFrom(ourIdentity()).hz - 660) < 15 &&
                                     call->peer->heardFrom(ourIdentity()).rms > 0.05,
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(call->audio->heard().hz - 440) < 15 && call->audio->heard().rms > 0.05, kWait);
        QVERIFY(peerAudio(room));

        // Both speak, so both are speakers, on both sides.
        QTRY_VERIFY_WITH_TIMEOUT(room.activeSpeakers().contains(kPeer) && room.activeSpeakers().contains(ourIdentity()),
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->speakers().contains(ourIdentity()), kWait);
        // The level we send follows our tone (0.3 of full scale).
        const auto pub = room.localParticipant()->audioTrackPublications().first();
        const double level = syncWait(std::dynamic_pointer_cast<LocalAudioTrack>(pub.track)->senderAudioLevel())
                                 .value_or(0);
        QVERIFY2(level > 0.2 && level < 0.4, qPrintable(QString::number(level)));

        // The peer goes quiet: it leaves the speakers, and we hear silence.
        call->peer->command("silence");
        QTRY_VERIFY_WITH_TIMEOUT(!room.activeSpeakers().contains(kPeer), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(call->audio->heard().rms < 0.01, kWait);
        QVERIFY(room.activeSpeakers().contains(ourIdentity()));
    }

    void whoJoinsAfterSomeoneLeftIsHeard()
    {
        // We and a first peer talk; it leaves; a second joins: the second and we hear each other.
        auto call = join(440, 660);
        QVERIFY(call);
        VoiceRoom& room = *call->room;
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->heardFrom(ourIdentity()).rms > 0.05, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(call->audio->heard().hz - 440) < 15, kWait);
        call->peer->command("leave");
        QTRY_VERIFY_WITH_TIMEOUT(!room.remoteParticipant(kPeer), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(call->audio->heard().rms < 0.01, kWait);

        const QString later = QStringLiteral("later-user");
        Peer second(_server->url, voiceModule().mintToken(later, QStringLiteral("Later"), _channel), 550);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(second.heardFrom(ourIdentity()).hz - 660) < 15 &&
                                     second.heardFrom(ourIdentity()).rms > 0.05,
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(call->audio->heard().hz - 550) < 15 && call->audio->heard().rms > 0.05, kWait);
        QVERIFY(room.remoteParticipant(later));
    }

    // Our call joins while the server still holds an earlier connection of ours as the only
    // one in the room (the last call's goodbye not yet read, on a loaded machine): the new
    // connection replaces it, and whoever joins then is in the same room as we are.
    void aJoinThatReplacesTheLastOneThereIsHeardByWhoComesNext()
    {
        QWebSocket earlier;
        QSignalSpy answered(&earlier, &QWebSocket::binaryMessageReceived);
        QUrl url(_server->url + QStringLiteral("/rtc"));
        url.setQuery(QStringLiteral("access_token=") + voiceModule().mintToken(ourIdentity(), QStringLiteral("Us"), _channel));
        earlier.open(url);
        // The server's answer to the join: it holds the connection in the room.
        QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), kWait);

        auto call = join(440, 660);
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->heardFrom(ourIdentity()).rms > 0.05, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(call->audio->heard().hz - 440) < 15, kWait);
    }

    // The window is busy now and then (a long layout, a large paste) while we speak into the
    // system's microphone: what it captures still reaches the peer whole. A second peer's tone
    // through the same server and the same listener is the yardstick: breaks that the machine's
    // load puts into that one are not ours.
    void aBusyWindowBreaksNothingThatIsSent()
    {
        if (!_pulse) {
            QSKIP("no sound server");
        }
        RoomOptions options = plainCapture();
        options.defaultAudioCaptureOptions.deviceId = PulseServer::kMicA.name;
        auto call = join(440, 0, options, false, true, true);
        QVERIFY(call);
        Peer& peer = *call->peer;
        const QString yardstick = QStringLiteral("yardstick-user");
        Peer other(_server->url, voiceModule().mintToken(yardstick, QStringLiteral("Yardstick"), _channel), 550);
        // What the peer heard of this call's microphone (not of a session of ours that an
        // earlier case left for the server to put out), and of the other peer.
        const QString microphone = call->room->localParticipant()->audioTrackPublications().constFirst().sid;
        struct Heard {
            int reports = 0;
            int breaks = 0;
            int quiet = 0;
            int hz = 0;
        };
        const auto heard = [&](qsizetype since, bool ours) {
            Heard h;
            for (qsizetype i = since; i < peer.events.size(); ++i) {
                const QJsonObject& e = peer.events[i];
                if (e.value(QStringLiteral("event")).toString() != QLatin1String("audio")
                    || (ours ? e.value(QStringLiteral("track")).toString() != microphone
                             : e.value(QStringLiteral("from")).toString() != yardstick)) {
                    continue;
                }
                ++h.reports;
                h.breaks += e.value(QStringLiteral("breaks")).toInt();
                h.quiet += e.value(QStringLiteral("quiet")).toInt();
                h.hz = e.value(QStringLiteral("hz")).toInt();
            }
            return h;
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(heard(0, true).hz - PulseServer::kToneA) < 15 && std::abs(heard(0, false).hz - 550) < 15, kWait);
        // Past the start: the tones' first moments through the codec are not what is measured.
        qsizetype mark = peer.events.size();
        QTRY_VERIFY_WITH_TIMEOUT(heard(mark, true).reports >= 5 && heard(mark, false).reports >= 5, kWait);
        mark = peer.events.size();

        constexpr int kStalls = 10;
        constexpr int kStallMs = 300;
        for (int i = 0; i < kStalls; ++i) {
            QThread::msleep(kStallMs);
            const int before = heard(mark, true).reports;
            QTRY_VERIFY_WITH_TIMEOUT(heard(mark, true).reports > before, kWait);
        }
        // Everything sent during the stalls has been heard: 200 ms a report.
        const qsizetype last = peer.events.size();
        QTRY_VERIFY_WITH_TIMEOUT(heard(last, true).reports >= 5 && heard(last, false).reports >= 5, kWait);
        const Heard ours = heard(mark, true);
        const Heard theirs = heard(mark, false);
        // A heavily loaded machine now and then holds the microphone's thread long enough for
        // the listener's jitter buffer to conceal a packet: two such breaks are allowed. Sent
        // through the window, the same stalls broke the tone 20 to 40 times and left a quarter
        // of its frames silent.
        constexpr int kLoadBreaks = 2;
        QVERIFY2(ours.quiet == 0 && ours.breaks <= theirs.breaks + kLoadBreaks,
                 qPrintable(QStringLiteral("%1 breaks and %2 silent 10-ms frames in %3 ms; the other peer's: %4 and %5")
                                .arg(ours.breaks)
                                .arg(ours.quiet)
                                .arg(ours.reports * 200)
                                .arg(theirs.breaks)
                                .arg(theirs.quiet)));
    }

    // The window is busy now and then while the peer speaks: what the system's speaker plays
    // of it stays whole. Deafening still silences it there, and a switch to another speaker
    // in the middle of the call goes on playing there; leaving stops it.
    void aBusyWindowBreaksNothingThatIsPlayed()
    {
        if (!_pulse) {
            QSKIP("no sound server");
        }
        auto call = join(440, 0, plainCapture(), false, false, true);
        QVERIFY(call);
        VoiceRoom& room = *call->room;
        const auto play = [&](const PulseServer::Device& speaker) {
            syncWait(room.selectAudioOutput({speaker.name, {}, QStringLiteral("audiooutput"), {}}));
        };
        play(PulseServer::kSpeakerA);
        SinkRecorder speakerA(PulseServer::kSpeakerA.name);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(speakerA.heard().hz - 440) < 15, kWait);

        constexpr int kStalls = 10;
        constexpr int kStallMs = 200;
        constexpr qint64 kBetween = voice::kVoiceSampleRate / 5; // recorded between two stalls
        ToneBreaks played;
        {
            SinkTape tape(PulseServer::kSpeakerA.name);
            // Past the half second the tape leaves out at either end.
            QTRY_VERIFY_WITH_TIMEOUT(tape.recorded() > 3 * voice::kVoiceSampleRate / 5, kWait);
            for (int i = 0; i < kStalls; ++i) {
                QThread::msleep(kStallMs);
                const qint64 mark = tape.recorded();
                QTRY_VERIFY_WITH_TIMEOUT(tape.recorded() >= mark + kBetween, kWait);
            }
            const qint64 end = tape.recorded();
            QTRY_VERIFY_WITH_TIMEOUT(tape.recorded() >= end + 3 * voice::kVoiceSampleRate / 5, kWait);
            played = toneBreaks(tape.stop());
        }
        // As with what is sent, a heavily loaded machine may hold the speaker's thread long
        // enough for a break or two. Played through the window, the same stalls broke the
        // tone 16 times and left 70 of its 10-ms frames silent.
        constexpr int kLoadBreaks = 2;
        QVERIFY2(played.blocks >= kStalls && played.quiet == 0 && played.breaks <= kLoadBreaks,
                 qPrintable(QStringLiteral("%1 breaks and %2 silent 10-ms frames in %3 ms")
                                .arg(played.breaks)
                                .arg(played.quiet)
                                .arg(played.blocks * 200)));

        QTRY_VERIFY_WITH_TIMEOUT(peerAudio(room), kWait);
        auto theirs = peerAudio(room);
        theirs->setPlaybackEnabled(false);
        QTRY_VERIFY_WITH_TIMEOUT(speakerA.heard().rms < 0.001, kWait);
        theirs->setPlaybackEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(speakerA.heard().hz - 440) < 15, kWait);

        SinkRecorder speakerB(PulseServer::kSpeakerB.name);
        play(PulseServer::kSpeakerB);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(speakerB.heard().hz - 440) < 15, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(speakerA.heard().rms < 0.001, kWait);

        syncWait(room.disconnect());
        QTRY_VERIFY_WITH_TIMEOUT(speakerB.heard().rms < 0.001, kWait);

        // Calls that play and switch speakers leave no thread behind.
        QTRY_COMPARE_WITH_TIMEOUT(mediaStack()->liveEngineHandles(), 0, kWait);
        const int threadsBefore = threadCount();
        for (int i = 0; i < 3; ++i) {
            auto again = ourCall(0, plainCapture(), false, false, true);
            QVERIFY(again);
            for (const auto& speaker : {PulseServer::kSpeakerA, PulseServer::kSpeakerB}) {
                syncWait(again->room->selectAudioOutput({speaker.name, {}, QStringLiteral("audiooutput"), {}}));
            }
            syncWait(again->room->disconnect());
        }
        QTRY_COMPARE_WITH_TIMEOUT(mediaStack()->liveEngineHandles(), 0, kWait);
        QTRY_VERIFY2_WITH_TIMEOUT(threadCount() <= threadsBefore,
                                  qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threadsBefore)),
                                  kWait);
    }

    void muteStopsOurSoundAndDeafenSilencesTheirs()
    {
        auto call = join(440, 660);
        QVERIFY(call);
        VoiceRoom& room = *call->room;
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->heardFrom(ourIdentity()).rms > 0.05, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(call->audio->heard().rms > 0.05 && peerAudio(room), kWait);

        syncWait(room.localParticipant()->setMicrophoneEnabled(false));
        QCOMPARE(room.localParticipant()->audioTrackPublications().size(), 1);
        QVERIFY(room.localParticipant()->audioTrackPublications().constFirst().muted);
        QCOMPARE(call->audio->inputsOpen, 0); // the microphone itself is closed
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->heardFrom(ourIdentity()).rms < 0.01, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!call->peer->speakers().contains(ourIdentity()), kWait);

        syncWait(room.localParticipant()->setMicrophoneEnabled(true));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(call->peer->heardFrom(ourIdentity()).hz - 660) < 15, kWait);

        // Deafened locally: the peer still sends, we play nothing; and back.
        QTRY_VERIFY_WITH_TIMEOUT(peerAudio(room), kWait);
        auto theirs = peerAudio(room);
        theirs->setPlaybackEnabled(false);
        QTRY_VERIFY_WITH_TIMEOUT(call->audio->heard().rms < 0.001, kWait);
        theirs->setPlaybackEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(call->audio->heard().hz - 440) < 15, kWait);

        // Their mute reaches us as the publication's flag.
        call->peer->command("mute");
        const auto peerMuted = [&] {
            const auto peer = room.remoteParticipant(kPeer);
            return peer && !peer->audioTrackPublications.isEmpty() && peer->audioTrackPublications.constFirst().muted;
        };
        QTRY_VERIFY_WITH_TIMEOUT(peerMuted(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!room.activeSpeakers().contains(kPeer), kWait);

        // Another speaker: the sound moves over, one output open at a time.
        syncWait(room.selectAudioOutput({QStringLiteral("speaker-2"), {}, QStringLiteral("audiooutput"), {}}));
        QCOMPARE(call->audio->lastOutputDevice, std::optional<QString>(QStringLiteral("speaker-2")));
        QCOMPARE(call->audio->outputsOpen, 1);
    }

    void microphoneCallsKeepTheirOrderWhilePublishing()
    {
        auto call = join(440, 660, plainCapture(), false, false);
        QVERIFY(call);
        LocalParticipant& local = *call->room->localParticipant();
        // Muted before the first publish has finished: it ends muted, with one microphone.
        auto on = local.setMicrophoneEnabled(true);
        auto off = local.setMicrophoneEnabled(false);
        syncWait(std::move(on));
        syncWait(std::move(off));
        QCOMPARE(local.audioTrackPublications().size(), 1);
        QVERIFY(local.audioTrackPublications().constFirst().muted);
        QCOMPARE(call->audio->inputsOpen, 0);
    }

    void echoCancellationKeepsTheirSoundFromComingBack()
    {
        // Our microphone hears our speaker. Without echo cancellation the peer hears itself...
        auto call = join(440, 0, plainCapture(), true);
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(call->peer->heardFrom(ourIdentity()).hz - 440) < 15 &&
                                     call->peer->heardFrom(ourIdentity()).rms > 0.1,
                                 kWait);
        // ...with it, the echo is taken out before it is sent.
        AudioCaptureOptions cancelling = plainCapture().defaultAudioCaptureOptions;
        cancelling.echoCancellation = true;
        syncWait(call->room->localParticipant()->setMicrophoneEnabled(true, cancelling));
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->heardFrom(ourIdentity()).rms < 0.02, kWait);
        QCOMPARE(call->room->localParticipant()->audioTrackPublications().size(), 1);
    }

    void screenShareArrivesAtItsSize()
    {
        auto call = join(440, 660);
        QVERIFY(call);
        LocalParticipant& local = *call->room->localParticipant();
        auto track = shareOurScreen(local);
        QVERIFY(local.screenSharePublication() && local.screenSharePublication()->track == track);

        QScreen* screen = QGuiApplication::primaryScreen();
        const QSize expected = ScreenGrabber::frameSize(screen->size() * screen->devicePixelRatio(), QSize(640, 360));
        QTRY_COMPARE_WITH_TIMEOUT(track->latestFrame().size(), expected, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->last(QStringLiteral("video"), ourIdentity()).has_value(), kWait);
        const QJsonObject video = *call->peer->last(QStringLiteral("video"), ourIdentity());
        QCOMPARE(QSize(video.value(QStringLiteral("width")).toInt(), video.value(QStringLiteral("height")).toInt()),
                 expected);

        syncWait(local.disableScreenShare());
        QVERIFY(!local.screenSharePublication());

        // The peer's share reaches us as pictures of its size.
        call->peer->command("share 320 180");
        QTRY_COMPARE_WITH_TIMEOUT(peerSharePicture(*call->room).size(), QSize(320, 180), kWait);
    }

    // A share keeps its colours both ways (no channel read for another on the way): the
    // screen as we show it ourselves and as the peer receives it, and the peer's picture here.
    void screenShareKeepsItsColours()
    {
        const QColor ours(200, 60, 30);
        SolidScreen screen(ours);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto call = join(440, 660);
        QVERIFY(call);
        LocalParticipant& local = *call->room->localParticipant();
        auto track = shareOurScreen(local);
        const auto centreOf = [](const QImage& picture) {
            return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
        };
        QTRY_VERIFY_WITH_TIMEOUT(!track->latestFrame().isNull(), kWait);
        QVERIFY2(sameColour(centreOf(track->latestFrame()), ours), qPrintable(centreOf(track->latestFrame()).name()));
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->last(QStringLiteral("video"), ourIdentity()).has_value(), kWait);
        const QJsonArray atPeer =
            call->peer->last(QStringLiteral("video"), ourIdentity())->value(QStringLiteral("centre")).toArray();
        const QColor seen(atPeer.at(0).toInt(), atPeer.at(1).toInt(), atPeer.at(2).toInt());
        QVERIFY2(sameColour(seen, ours), qPrintable(seen.name()));
        syncWait(local.disableScreenShare());

        // The peer's picture: red rising from left to right, green 96, blue 160.
        call->peer->command("share 320 180");
        QTRY_VERIFY_WITH_TIMEOUT(!peerSharePicture(*call->room).isNull(), kWait);
        const QColor theirs = centreOf(peerSharePicture(*call->room));
        QVERIFY2(sameColour(theirs, QColor(127, 96, 160)), qPrintable(theirs.name()));
    }

    void aServerThatCannotBeReachedIsToldInASentence()
    {
        // Nothing listens on this port of the test host.
        auto room = mediaStack()->createRoom(plainCapture(), std::make_shared<ToneBackend>());
        QString told;
        try {
            syncWait(room->connect(QStringLiteral("ws://%1:9").arg(kServerHost), QStringLiteral("a.b.c")));
        } catch (const VoiceRoomError& e) {
            told = e.message();
        }
        QCOMPARE(told, QStringLiteral("the voice server could not be reached. Check your connection and try again."));
        QCOMPARE(room->connectionState(), RoomConnectionState::disconnected);
    }

    void aConnectionThatEndsWithoutGoodbyeLeavesTheChannel()
    {
        // Both of us are in the channel as the backend knows it (told before connecting, as
        // the client does); the peer's process dies.
        voiceState().join(ourIdentity(), _channel);
        voiceState().join(kPeer, _channel);
        auto call = join(440, 660);
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(call->room->remoteParticipant(kPeer), kWait);
        call->peer->kill();
        QTRY_VERIFY_WITH_TIMEOUT(voiceState().channelOf(kPeer).isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!call->room->remoteParticipant(kPeer), kWait);
        // Only the one whose connection ended has left.
        QCOMPARE(voiceState().channelOf(ourIdentity()), _channel);
        syncWait(call->room->disconnect());
        QTRY_VERIFY_WITH_TIMEOUT(voiceState().channelOf(ourIdentity()).isEmpty(), kWait);
    }

    // The media path drops until the engines give their sessions up and open new ones: once
    // it is back both sides hear each other, and the backend never heard that we left.
    void aSessionBackFromADroppedMediaPathHasNotLeft()
    {
        voiceState().join(ourIdentity(), _channel);
        voiceState().join(kPeer, _channel);
        auto call = join(440, 660);
        QVERIFY(call);
        VoiceRoom& room = *call->room;
        QTRY_VERIFY_WITH_TIMEOUT(hearEachOther(*call, ourIdentity()), kWait);
        bool reconnecting = false;
        QObject::connect(&room, &VoiceRoom::changed, &room, [&] {
            reconnecting |= room.connectionState() == RoomConnectionState::reconnecting;
        });
        const qsizetype before = call->peer->events.size();
        QVERIFY(cutNetwork(Cut::media));
        QTRY_VERIFY_WITH_TIMEOUT(reconnecting, kWait);
        // The room reads reconnecting as soon as nothing arrives; the engines give their
        // sessions up later, and the peer then sees ours go.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(call->peer->events.cbegin() + before, call->peer->events.cend(),
                                             [&](const QJsonObject& event) {
                                                 return event.value(QStringLiteral("event")) == QStringLiteral("participants") &&
                                                        !event.value(QStringLiteral("identities")).toVariant().toStringList().contains(ourIdentity());
                                             }),
                                 kWait);
        restoreNetwork();
        QTRY_VERIFY_WITH_TIMEOUT(room.connectionState() == RoomConnectionState::connected &&
                                     std::abs(call->peer->heardFrom(ourIdentity()).hz - 660) < 15 &&
                                     std::abs(call->audio->heard().hz - 440) < 15,
                                 kWait);
        QCOMPARE(voiceState().channelOf(ourIdentity()), _channel);
        // The peer goes without a word: by the time the backend hears of it, it has heard
        // everything the server had to tell of our older session.
        call->peer->kill();
        QTRY_VERIFY_WITH_TIMEOUT(voiceState().channelOf(kPeer).isEmpty(), kWait);
        QCOMPARE(voiceState().channelOf(ourIdentity()), _channel);
        syncWait(room.disconnect());
        QTRY_VERIFY_WITH_TIMEOUT(voiceState().channelOf(ourIdentity()).isEmpty(), kWait);
    }

    // A peer frozen with its connection open stops pinging: the server puts it out and tells
    // the backend.
    void aParticipantThatStopsPingingIsPutOut()
    {
        voiceState().join(kPeer, _channel);
        auto call = join(440, 660);
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(call->room->remoteParticipant(kPeer), kWait);
        call->peer->freeze(true);
        QTRY_VERIFY_WITH_TIMEOUT(!call->room->remoteParticipant(kPeer), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(voiceState().channelOf(kPeer).isEmpty(), kWait);
        QCOMPARE(call->room->connectionState(), RoomConnectionState::connected);
    }

    // Our user joins the room from a second client: that one takes the call over, and the
    // first is told why and stays out instead of taking it back.
    void aSecondClientOfTheSameUserTakesOverOnce()
    {
        auto first = join(440, 660);
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(first->peer->heardFrom(ourIdentity()).hz - 660) < 15, kWait);
        auto second = ourCall(550);
        QVERIFY(second);
        QTRY_COMPARE_WITH_TIMEOUT(first->room->connectionState(), RoomConnectionState::disconnected, kWait);
        QCOMPARE(first->room->endReason(), RoomEndReason::joinedElsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(first->peer->heardFrom(ourIdentity()).hz - 550) < 15 &&
                                     first->peer->heardFrom(ourIdentity()).rms > 0.05,
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(second->audio->heard().hz - 440) < 15, kWait);
        QCOMPARE(second->room->connectionState(), RoomConnectionState::connected);
        QCOMPARE(second->room->endReason(), RoomEndReason::none);
        syncWait(second->room->disconnect());
    }

    void aKickedOrBannedMemberIsPutOutOfTheCall_data()
    {
        QTest::addColumn<bool>("ban");
        QTest::newRow("kick") << false;
        QTest::newRow("ban") << true;
    }
    void aKickedOrBannedMemberIsPutOutOfTheCall()
    {
        QFETCH(bool, ban);
        auto call = join(440, 660);
        QVERIFY(call);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const auto member = _backend->backend.createUser(tag + QStringLiteral("@example.com"), tag + QStringLiteral("-user"),
                                                         QStringLiteral("password-1234"));
        auto& servers = _backend->backend.module<dev::ServersModule>();
        servers.addMember(_serverId, member.id);
        const QString token = voiceModule().mintToken(member.id, QStringLiteral("Member"), _channel);
        voiceState().join(member.id, _channel);
        auto guest = std::make_unique<Peer>(_server->url, token, 550);
        QTRY_VERIFY_WITH_TIMEOUT(call->room->remoteParticipant(member.id), kWait);

        // The owner (us) puts them out over the backend's own routes.
        HttpClient client({_backend->backend.apiBase(), {}, {}, {}});
        ApiRequest request;
        request.method = ban ? "POST" : "DELETE";
        request.path = ban ? QStringLiteral("/servers/%1/bans").arg(_serverId)
                           : QStringLiteral("/servers/%1/members/%2").arg(_serverId, member.id);
        request.headers = {{"Authorization", "Bearer " + _backend->accessToken().value_or(QString()).toUtf8()}};
        if (ban) {
            request.body = QJsonObject{{QStringLiteral("user_id"), member.id}};
        }
        syncWait(client.send(request));
        QVERIFY(voiceState().channelOf(member.id).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!call->room->remoteParticipant(member.id), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!guest->last(QStringLiteral("participants"))
                                      .value_or(QJsonObject{})
                                      .value(QStringLiteral("identities"))
                                      .toVariant()
                                      .toStringList()
                                      .contains(ourIdentity()),
                                 kWait);
        // The token they still hold lets them in no more.
        guest.reset();
        Peer again(_server->url, token, 550);
        QTRY_VERIFY_WITH_TIMEOUT(again.has(QStringLiteral("error")) || again.has(QStringLiteral("connected")), kWait);
        QVERIFY(!again.has(QStringLiteral("connected")));
        QVERIFY(!call->room->remoteParticipant(member.id));
    }

    void disconnectGivesEverythingBack()
    {
        // A first call warms up what the engine keeps for the whole process.
        {
            auto warm = join(440, 660);
            QVERIFY(warm);
            QTRY_VERIFY_WITH_TIMEOUT(peerAudio(*warm->room), kWait);
            syncWait(warm->room->disconnect());
        }
        QTRY_COMPARE_WITH_TIMEOUT(mediaStack()->liveEngineHandles(), 0, kWait);
        const int threadsBefore = threadCount();

        auto call = join(440, 660);
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(peerAudio(*call->room), kWait);
        QVERIFY(mediaStack()->liveEngineHandles() > 0);
        syncWait(call->room->disconnect());
        QCOMPARE(call->room->connectionState(), RoomConnectionState::disconnected);
        QVERIFY(!call->room->localParticipant());
        QVERIFY(call->room->remoteParticipants().isEmpty());
        QCOMPARE(call->audio->inputsOpen, 0);
        QCOMPARE(call->audio->outputsOpen, 0);
        QTRY_COMPARE_WITH_TIMEOUT(mediaStack()->liveEngineHandles(), 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(call->peer->last(QStringLiteral("participants")).value_or(QJsonObject{})
                                     .value(QStringLiteral("identities")).toArray().isEmpty(),
                                 kWait);
        QTRY_VERIFY2_WITH_TIMEOUT(threadCount() <= threadsBefore,
                                  qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threadsBefore)),
                                  kWait);
    }
};

OSTRIM_TEST_NETWORK_MAIN(QGuiApplication, VoiceRoomTest)

#include "tst_voice_room.moc"
