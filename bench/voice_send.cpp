// What a call sends, as a listener (the voice tests' peer) in one room of the local voice
// server hears it, on a private network.
//
// VoiceSend: our room on the system's microphone (a PulseAudio of its own playing a 660 Hz
// tone into it), while the window is idle and while it is busy (the UI thread held 300 ms of
// every 600 ms, as a long layout or a large paste holds it). The listener counts breaks in
// the tone (a frame lost, repeated or cut short) and silent 10-ms frames; a second peer's
// tone through the same server and listener is the yardstick of what the machine's load
// alone does. The target: no silent frame, and no more breaks than the yardstick.
//
// VoiceHear: what a call plays, as the system's speaker (a null sink of the same PulseAudio,
// recorded through its monitor by a process of its own) puts it out, while a peer sends a
// steady 550 Hz tone through the local voice server, with the window idle and busy as above.
// The same count of breaks and silent 10-ms frames as the listener's. The target: the busy
// window's figures no worse than the idle one's. On a 16-core virtual machine at a load of 4
// to 6, idle: none of either. Busy: 189 breaks and 1758 silent frames a minute while the
// speaker was fed from the UI thread, none of either since it is fed from its own.
//
// ShareAtPeer: our screen share at a quality preset, published as the client publishes it
// (the preset's size, rate, bitrate, codec and simulcast), and at 1080p/60 also shown to us
// as the call shows it (each new frame drawn scaled into a window on the shared screen, on
// the UI thread): the frames a second the listener receives (mean and worst second), the
// longest the UI thread was held up meanwhile (of that the time it ran and the time it waited
// for a core) and the share of the time it ran. Run it under an X server of the preset's
// size (Xvfb :N -screen 0 1920x1080x24, DISPLAY=:N) to share through the X11 reader. The
// target: the preset's rate at the listener, no stall of the UI thread over 8 ms.
//
// The load average, the cores and the share of core time the host took (in a virtual
// machine) are reported with the figures. On a 16-core virtual machine shared with other
// builds, the listener received 28.9-29.1 fps at 720p/30, 29.4-29.6 at 1080p/30, 58.6-59.4 at
// 1080p/60 (worst second 52-58), shown or not, at a load of 15 to 43; with the host taking
// 25 % of the machine's core time, 1080p/60 fell to 44-47 fps. The UI thread ran under 1 ms
// of its longest stall (20-60 ms at those loads): the rest it waited for a core, or the host
// held its core. Showing the share took about 4 % of the UI thread's time at 1080p/60.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QScreen>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>
#include <memory>

#include "core/voice_room/media_stack.h"
#include "core/voice_room/pulse_test_server.h"
#include "core/voice_room/voice_test_support.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_voice.h"
#include "features/voice/screen_share_quality.h"
#include "features/voice/voice_settings.h"
#include "ui_heartbeat.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

constexpr int kSeconds = 30;
constexpr int kStallMs = 300;
QString g_networkProblem;

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

struct Heard {
    int reports = 0;
    int breaks = 0;
    int quiet = 0;
};

Heard heard(const Peer& listener, qsizetype since, const std::function<bool(const QJsonObject&)>& which)
{
    Heard h;
    for (qsizetype i = since; i < listener.events.size(); ++i) {
        const QJsonObject& e = listener.events[i];
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("audio") && which(e)) {
            ++h.reports;
            h.breaks += e.value(QStringLiteral("breaks")).toInt();
            h.quiet += e.value(QStringLiteral("quiet")).toInt();
        }
    }
    return h;
}

void waitUntil(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Runs the event loop for `ms`; when `busy`, the loop is held for a stall in every other
// stall's time.
void runFor(int ms, bool busy)
{
    QEventLoop loop;
    QTimer stalls;
    QObject::connect(&stalls, &QTimer::timeout, [] { QThread::msleep(kStallMs); });
    if (busy) {
        stalls.start(2 * kStallMs);
    }
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Our own share as the call's view shows it: every new frame drawn, scaled to fit, smoothly.
class SharePreview : public QRasterWindow {
public:
    explicit SharePreview(std::shared_ptr<voice::VideoTrack> track) : _track(std::move(track))
    {
        QObject::connect(_track.get(), &voice::VideoTrack::frameReceived, this, [this] { update(); });
        setGeometry(0, 0, 960, 540);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(), size()), Qt::black);
        const QImage frame = _track->latestFrame();
        if (frame.isNull()) {
            return;
        }
        const QSizeF fitted = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), frame);
    }

private:
    std::shared_ptr<voice::VideoTrack> _track;
};

// The local voice server, and the local backend's token minting for its one room (nothing
// here needs the backend to listen).
struct LocalVoice {
    VoiceServer server;
    bool started = server.start();
    dev::DevBackend backend{[] {
        dev::DevBackendOptions options;
        options.demoData = false;
        return options;
    }()};

    QString token(const QString& identity)
    {
        auto& module = backend.module<dev::VoiceModule>();
        module.configure(server.url, server.apiKey, server.apiSecret);
        return module.mintToken(identity, identity, QStringLiteral("bench-room"));
    }
};

void skip(benchmark::State& state, const QString& why)
{
    static std::string kept;
    kept = why.toStdString();
    state.SkipWithError(kept.c_str());
}

// A private network and the voice engine, or the case is skipped with why not.
bool callsCanRun(benchmark::State& state)
{
    if (!g_networkProblem.isEmpty()) {
        skip(state, QStringLiteral("no private network (needs root): ") + g_networkProblem);
        return false;
    }
    if (const QString problem = voice::voiceEngineProblem(); !problem.isEmpty()) {
        skip(state, problem);
        return false;
    }
    return true;
}

// A private network, the voice engine and a sound server of our own (one for the whole run:
// the process's sound server is chosen when Qt Multimedia first opens), or the case is
// skipped with why not.
bool soundCallsCanRun(benchmark::State& state)
{
    static PulseServer pulse;
    static const QString pulseProblem = pulse.start();
    if (!callsCanRun(state)) {
        return false;
    }
    if (!pulseProblem.isEmpty()) {
        skip(state, QStringLiteral("no sound server: ") + pulseProblem);
        return false;
    }
    return true;
}

// state.range(0): 1 for a busy window.
void VoiceSend(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    if (!soundCallsCanRun(state)) {
        return;
    }
    Heard ours;
    Heard theirs;
    double load = 0;
    for (auto _ : state) {
        LocalVoice voice;
        if (!voice.started) {
            state.SkipWithError("the voice server did not start");
            return;
        }
        VoiceServer& server = voice.server;
        const QString ourToken = voice.token(QStringLiteral("us"));
        const QString listenerToken = voice.token(QStringLiteral("listener"));
        const QString yardstickToken = voice.token(QStringLiteral("yardstick"));
        voice::RoomOptions options;
        options.defaultAudioCaptureOptions.noiseSuppression = false;
        options.defaultAudioCaptureOptions.echoCancellation = false;
        options.defaultAudioCaptureOptions.autoGainControl = false;
        options.defaultAudioCaptureOptions.deviceId = PulseServer::kMicA.name;
        auto call = voice::mediaStack()->createRoom(options);
        QCoro::waitFor(call->connect(server.url, ourToken));
        QCoro::waitFor(call->localParticipant()->setMicrophoneEnabled(true));
        const QString microphone = call->localParticipant()->audioTrackPublications().constFirst().sid;
        Peer listener(server.url, listenerToken, 0);
        Peer yardstick(server.url, yardstickToken, 550);
        const auto isOurs = [&](const QJsonObject& e) { return e.value(QStringLiteral("track")).toString() == microphone; };
        const auto isTheirs = [&](const QJsonObject& e) {
            return e.value(QStringLiteral("from")).toString() == QLatin1String("yardstick");
        };
        // Both tones heard for a second before anything is counted.
        waitUntil([&] { return heard(listener, 0, isOurs).reports >= 5 && heard(listener, 0, isTheirs).reports >= 5; });
        const qsizetype mark = listener.events.size();
        runFor(kSeconds * 1000, busy);
        ours = heard(listener, mark, isOurs);
        theirs = heard(listener, mark, isTheirs);
        load = loadAverage();
        QCoro::waitFor(call->disconnect());
    }
    const auto perMinute = [](const Heard& h, int value) { return h.reports ? value * 300.0 / h.reports : 0.0; };
    state.counters["breaks_per_min"] = perMinute(ours, ours.breaks);
    state.counters["silent_frames_per_min"] = perMinute(ours, ours.quiet);
    state.counters["yardstick_breaks_per_min"] = perMinute(theirs, theirs.breaks);
    state.counters["heard_s"] = ours.reports * 0.2;
    state.counters["load_avg"] = load;
    state.counters["cores"] = QThread::idealThreadCount();
}

// state.range(0): 1 for a busy window.
void VoiceHear(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    if (!soundCallsCanRun(state)) {
        return;
    }
    ToneBreaks played;
    double load = 0;
    for (auto _ : state) {
        LocalVoice voice;
        if (!voice.started) {
            state.SkipWithError("the voice server did not start");
            return;
        }
        auto call = voice::mediaStack()->createRoom(voice::RoomOptions{});
        QCoro::waitFor(call->connect(voice.server.url, voice.token(QStringLiteral("us"))));
        QCoro::waitFor(call->selectAudioOutput({PulseServer::kSpeakerA.name, {}, QStringLiteral("audiooutput"), {}}));
        Peer talker(voice.server.url, voice.token(QStringLiteral("talker")), 550);
        {
            // The tone played for a second before anything is counted.
            SinkRecorder speaker(PulseServer::kSpeakerA.name);
            QElapsedTimer heardFor;
            waitUntil([&] {
                if (std::abs(speaker.heard().hz - 550) > 30) {
                    heardFor.invalidate();
                } else if (!heardFor.isValid()) {
                    heardFor.start();
                }
                return heardFor.isValid() && heardFor.elapsed() >= 1000;
            });
        }
        SinkTape tape(PulseServer::kSpeakerA.name);
        runFor(kSeconds * 1000, busy);
        played = toneBreaks(tape.stop());
        load = loadAverage();
        QCoro::waitFor(call->disconnect());
    }
    const auto perMinute = [&](int value) { return played.blocks ? value * 300.0 / played.blocks : 0.0; };
    state.counters["breaks_per_min"] = perMinute(played.breaks);
    state.counters["silent_frames_per_min"] = perMinute(played.quiet);
    state.counters["played_s"] = played.blocks * 0.2;
    state.counters["load_avg"] = load;
    state.counters["cores"] = QThread::idealThreadCount();
}

// state.range(0): the preset's height (720, 1080, 1440); state.range(1): its frame rate;
// state.range(2): 1 to show the share to us as well.
void ShareAtPeer(benchmark::State& state)
{
    const int height = int(state.range(0));
    const int fps = int(state.range(1));
    const bool shown = state.range(2) != 0;
    if (!callsCanRun(state)) {
        return;
    }
    ScreenShareQuality quality;
    quality.resolution = height <= 720    ? ScreenShareResolution::p720
                         : height <= 1080 ? ScreenShareResolution::p1080
                                          : ScreenShareResolution::p1440;
    quality.frameRate = fps <= 15   ? ScreenShareFrameRate::fps15
                        : fps <= 30 ? ScreenShareFrameRate::fps30
                                    : ScreenShareFrameRate::fps60;
    double meanFps = 0;
    double worstFps = 0;
    bench::UiHeartbeat stalls;
    double load = 0;
    for (auto _ : state) {
        LocalVoice voice;
        if (!voice.started) {
            state.SkipWithError("the voice server did not start");
            return;
        }
        auto call = voice::mediaStack()->createRoom(voice::RoomOptions{}, std::make_shared<ToneBackend>());
        QCoro::waitFor(call->connect(voice.server.url, voice.token(QStringLiteral("us"))));
        Peer listener(voice.server.url, voice.token(QStringLiteral("listener")), 0);
        waitUntil([&] { return listener.has(QStringLiteral("connected")); });
        auto* local = call->localParticipant();
        auto track = QCoro::waitFor(local->createScreenShareTrack(buildScreenShareCaptureOptions(std::nullopt, quality)));
        QCoro::waitFor(local->publishVideoTrack(track, buildScreenSharePublishOptions(quality)));
        std::optional<SharePreview> preview;
        if (shown) {
            preview.emplace(track);
            preview->show();
        }
        const auto rates = [&](qsizetype since) {
            std::vector<double> out;
            for (qsizetype i = since; i < listener.events.size(); ++i) {
                if (listener.events[i].value(QStringLiteral("event")).toString() == QLatin1String("video_rate")) {
                    out.push_back(listener.events[i].value(QStringLiteral("fps")).toDouble());
                }
            }
            return out;
        };
        // Three seconds for the encoder to find its rate before anything is counted.
        waitUntil([&] { return rates(0).size() >= 3; });
        const qsizetype mark = listener.events.size();
        stalls.start();
        runFor(kSeconds * 1000, false);
        stalls.stop();
        const std::vector<double> seen = rates(mark);
        meanFps = seen.empty() ? 0 : std::accumulate(seen.begin(), seen.end(), 0.0) / double(seen.size());
        worstFps = seen.empty() ? 0 : *std::min_element(seen.begin(), seen.end());
        load = loadAverage();
        QCoro::waitFor(local->disableScreenShare());
        QCoro::waitFor(call->disconnect());
    }
    state.counters["peer_fps"] = meanFps;
    state.counters["peer_worst_second_fps"] = worstFps;
    state.counters["target_fps"] = fps;
    stalls.report(state);
    state.counters["load_avg"] = load;
    state.counters["cores"] = QThread::idealThreadCount();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    state.SetLabel(QStringLiteral("screen %1x%2").arg(screen.width()).arg(screen.height()).toStdString());
}

BENCHMARK(ShareAtPeer)
    ->ArgNames({"height", "fps", "shown"})
    ->Args({720, 30, 0})
    ->Args({1080, 30, 0})
    ->Args({1080, 60, 0})
    ->Args({1080, 60, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK(VoiceSend)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(VoiceHear)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

// The shared screen's content, in a process of its own so that its painting costs the measured
// UI thread nothing: a page of text and pictures that scrolls 4 px a frame at 60 frames a
// second, as a document or a web page scrolled through keeps the encoder busy.
class ScrollingScreen : public QRasterWindow {
public:
    ScrollingScreen()
    {
        const QSize size = QGuiApplication::primaryScreen()->size();
        _picture = QImage(size.width(), size.height() * 2, QImage::Format_RGB32);
        _picture.fill(Qt::white);
        QPainter p(&_picture);
        QRandomGenerator random(7);
        for (int y = 40; y < _picture.height(); y += 22) {
            if (random.bounded(12) == 0) {
                // A picture in the page.
                const QRect box(120, y, size.width() / 3, 180);
                QLinearGradient fill(box.topLeft(), box.bottomRight());
                fill.setColorAt(0, QColor::fromHsv(random.bounded(360), 140, 220));
                fill.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 120));
                p.fillRect(box, fill);
                y += 190;
                continue;
            }
            // A line of words.
            for (int x = 120; x < size.width() - 200;) {
                const int word = 20 + random.bounded(90);
                p.fillRect(QRect(x, y, word, 12), QColor(40, 40, 48));
                x += word + 10;
            }
        }
        p.end();
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] {
            _offset = (_offset + 4) % (_picture.height() / 2);
            update();
        });
        _timer.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), _picture, QRect(0, _offset, width(), height()));
    }

private:
    QImage _picture;
    QTimer _timer;
    int _offset = 0;
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--scrolling-screen") == 0) {
        QGuiApplication app(argc, argv);
        ScrollingScreen screen;
        // Without a window manager to make it so, full screen is the screen's geometry.
        screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
        screen.show();
        return app.exec();
    }

    // Before any thread exists: a namespace is entered by the whole process only then.
    g_networkProblem = enterTestNetwork();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    QGuiApplication app(argc, argv);
    // The content of the shared screen, while there is one to share.
    QProcess scrolling;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        scrolling.setProcessChannelMode(QProcess::ForwardedChannels);
        diesWithTest(scrolling);
        scrolling.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scrolling-screen")});
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scrolling.kill();
    scrolling.waitForFinished(5000);
    return 0;
}
