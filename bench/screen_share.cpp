// Screen share capture at each quality preset: the frames a second that reach the frame
// sink (where the engine takes them) and the longest the UI thread was held up meanwhile.
// Run under an X server (Xvfb :N -screen 0 1600x1000x24, DISPLAY=:N) to measure the X11
// reader; on the offscreen platform it measures Qt's grab. The targets: each preset's rate
// within 10 % at 1080p/30, no stall of the UI thread over 8 ms.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>

#include "core/voice_room/screen_capture.h"
#include "ui_heartbeat.h"

namespace {

constexpr int kSeconds = 4;

// state.range(0): the preset's height (720, 1080, 1440); state.range(1): its frame rate.
void ScreenShareCapture(benchmark::State& state)
{
    const int height = int(state.range(0));
    const int fps = int(state.range(1));
    const QSize maxSize(height * 16 / 9, height);
    double delivered = 0;
    ostrim::bench::UiHeartbeat stalls;
    bool offThread = false;
    for (auto _ : state) {
        std::atomic<int> frames{0};
        std::atomic<qint64> firstNs{-1};
        std::atomic<qint64> lastNs{0};
        QElapsedTimer clock;
        clock.start();
        ostrim::voice::ScreenGrabber grabber(QGuiApplication::primaryScreen(), maxSize, fps);
        grabber.setFrameSink([&](const QImage& frame) {
            benchmark::DoNotOptimize(frame.constBits());
            const qint64 now = clock.nsecsElapsed();
            qint64 unset = -1;
            firstNs.compare_exchange_strong(unset, now);
            lastNs = now;
            ++frames;
        });
        stalls.start();
        grabber.start();
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        grabber.stop();
        stalls.stop();
        offThread = grabber.readsOffThread();
        const qint64 span = lastNs - std::max<qint64>(firstNs, 0);
        delivered = frames > 1 && span > 0 ? (frames - 1) * 1e9 / double(span) : 0;
    }
    state.counters["fps"] = delivered;
    state.counters["target_fps"] = fps;
    stalls.report(state);
    state.counters["x11_reader"] = offThread ? 1 : 0;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    state.SetLabel(QStringLiteral("screen %1x%2").arg(screen.width()).arg(screen.height()).toStdString());
}

BENCHMARK(ScreenShareCapture)
    ->Args({720, 15})
    ->Args({720, 30})
    ->Args({1080, 30})
    ->Args({1080, 60})
    ->Args({1440, 60})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
