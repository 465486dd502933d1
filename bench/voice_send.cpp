// What a call sends while the window is idle and while it is busy: our room on the system's
// microphone (a PulseAudio of its own playing a 660 Hz tone into it) and a listener (the voice
// tests' peer) in one room of the local voice server, on a private network. The listener
// counts breaks in the tone (a frame lost, repeated or cut short) and silent 10-ms frames; a
// second peer's tone through the same server and listener is the yardstick of what the
// machine's load alone does. Busy: the UI thread is held 300 ms of every 600 ms, as a long
// layout or a large paste holds it. The target: no silent frame, and no more breaks than
// the yardstick, busy or not. The load average and the cores are reported with the figures.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "core/voice_room/media_stack.h"
#include "core/voice_room/pulse_test_server.h"
#include "core/voice_room/voice_test_support.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_voice.h"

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

void skip(benchmark::State& state, const QString& why)
{
    static std::string kept;
    kept = why.toStdString();
    state.SkipWithError(kept.c_str());
}

// state.range(0): 1 for a busy window.
void VoiceSend(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    if (!g_networkProblem.isEmpty()) {
        skip(state, QStringLiteral("no private network (needs root): ") + g_networkProblem);
        return;
    }
    static PulseServer pulse;
    static const QString pulseProblem = pulse.start();
    if (!pulseProblem.isEmpty()) {
        skip(state, QStringLiteral("no sound server: ") + pulseProblem);
        return;
    }
    if (const QString problem = voice::voiceEngineProblem(); !problem.isEmpty()) {
        skip(state, problem);
        return;
    }
    Heard ours;
    Heard theirs;
    double load = 0;
    for (auto _ : state) {
        VoiceServer server;
        if (!server.start()) {
            state.SkipWithError("the voice server did not start");
            return;
        }
        // The local backend's token minting only: nothing here needs it to listen.
        dev::DevBackendOptions backendOptions;
        backendOptions.demoData = false;
        dev::DevBackend backend(backendOptions);
        auto& voice = backend.module<dev::VoiceModule>();
        voice.configure(server.url, server.apiKey, server.apiSecret);
        const QString room = QStringLiteral("bench-room");
        const QString ourToken = voice.mintToken(QStringLiteral("us"), QStringLiteral("Us"), room);
        const QString listenerToken = voice.mintToken(QStringLiteral("listener"), QStringLiteral("Listener"), room);
        const QString yardstickToken = voice.mintToken(QStringLiteral("yardstick"), QStringLiteral("Yardstick"), room);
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

BENCHMARK(VoiceSend)->ArgName("busy")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Before any thread exists: a namespace is entered by the whole process only then.
    g_networkProblem = enterTestNetwork();
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
