// Frame times of the diff viewer scrolling through a 5,000-line patch: each frame moves the
// view and lets the window paint what it uncovered, as a wheel or a dragged scroll bar does.
// Reported per frame: median, 99th percentile and slowest, in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <vector>

#include "core/theme/app_theme.h"
#include "features/github/presentation/diff_viewer.h"

using namespace ostrim;

namespace {

QString bigPatch(int lines)
{
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        if (i % 40 == 0) {
            out << QStringLiteral("@@ -%1,38 +%1,38 @@ void MessageList::relayout(int width, const QFontMetricsF& metrics)").arg(i + 1);
        } else if (i % 7 == 3) {
            out << QStringLiteral("-    const int rowHeight%1 = metrics.height() + kSpacing * %2; // measured once per row").arg(i).arg(i % 5);
        } else if (i % 7 == 4) {
            out << QStringLiteral("+    const int rowHeight%1 = metrics.lineSpacing() + kSpacing * %2; // keeps descenders inside").arg(i).arg(i % 5);
        } else {
            out << QStringLiteral("     rows[%1].top = y; y += rows[%1].height; // context line of the message list layout").arg(i);
        }
    }
    return out.join(u'\n');
}

struct Viewer {
    DiffViewer view{{{"src/features/messages/presentation/message_list.cpp", "modified", 2000, 1000, bigPatch(5000)},
                     {"src/core/network/api_client.cpp", "modified", 2, 1, QStringLiteral("@@ -1 +1 @@\n-a\n+b")}}};
    Viewer()
    {
        AppTheme::applyToApplication(HalvoColors::dark());
        AppTheme::attach(&view, HalvoColors::dark());
        view.resize(1000, 800);
        view.show();
        QCoreApplication::processEvents();
    }
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void report(benchmark::State& state, const std::vector<double>& frames)
{
    state.counters["p50_ms"] = percentile(frames, 0.50);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["max_ms"] = *std::max_element(frames.begin(), frames.end());
    state.counters["frames"] = double(frames.size());
}

// Down and back up through the whole patch, `step` pixels a frame.
void BM_ScrollFrames(benchmark::State& state)
{
    Viewer v;
    QScrollBar* bar = v.view.verticalScrollBar();
    const int step = int(state.range(0));
    std::vector<double> frames;
    for (auto _ : state) {
        int direction = 1;
        for (int frame = 0; frame < 3000; ++frame) {
            if (bar->value() + direction * step > bar->maximum() || bar->value() + direction * step < 0) {
                direction = -direction;
            }
            QElapsedTimer t;
            t.start();
            bar->setValue(bar->value() + direction * step);
            QCoreApplication::processEvents();
            frames.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    report(state, frames);
}
BENCHMARK(BM_ScrollFrames)->ArgName("px_per_frame")->Arg(8)->Arg(54)->Iterations(1)->Unit(benchmark::kMillisecond);

// A jump to anywhere in the patch: the whole view is painted anew.
void BM_JumpFrames(benchmark::State& state)
{
    Viewer v;
    QScrollBar* bar = v.view.verticalScrollBar();
    std::vector<double> frames;
    for (auto _ : state) {
        for (int frame = 0; frame < 1000; ++frame) {
            QElapsedTimer t;
            t.start();
            bar->setValue(int((quint64(frame) * 7919u * 97u) % quint64(bar->maximum() + 1)));
            v.view.viewport()->repaint();
            frames.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    report(state, frames);
}
BENCHMARK(BM_JumpFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// Building the viewer: parsing and measuring the patch when it first unfolds.
void BM_Open(benchmark::State& state)
{
    AppTheme::applyToApplication(HalvoColors::dark());
    const QString patch = bigPatch(5000);
    for (auto _ : state) {
        DiffViewer view({{"a.cpp", "modified", 1, 1, patch}});
        benchmark::DoNotOptimize(view.contentHeight());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
