// What the largest input within the client's bounds costs the UI thread: a message body of
// 3.9 MB without a space (under the realtime frame cap) laid out for its row, a one-line
// name of 3 MB measured and painted, and an answer at the REST size bound read and decoded.
// Each should stay well under 50 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "core/network/api_client.h"
#include "core/theme/app_typography.h"
#include "features/messages/presentation/message_document.h"
#include "shared/widgets/line_text.h"

using namespace ostrim;

namespace {

void longBodyLayout(benchmark::State& state)
{
    const QString body(3'900'000, QLatin1Char('x'));
    detail::BodyStyle style;
    style.body = QApplication::font();
    style.mono = QApplication::font();
    QImage canvas(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        detail::MessageDocument doc(body, style);
        doc.layOut(640);
        benchmark::DoNotOptimize(doc.height());
        QPainter p(&canvas);
        doc.paint(p, QPointF(0, 0), 1.0);
    }
}

void longNameLine(benchmark::State& state)
{
    const QString name(3'000'000, QLatin1Char('n'));
    QImage canvas(300, 40, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        detail::LineText line(name, QApplication::font(), Tint{});
        line.resize(240, 20);
        // Layout asks for the size hint many times per pass.
        for (int i = 0; i < 10; ++i) {
            benchmark::DoNotOptimize(line.sizeHint());
        }
        line.render(&canvas);
    }
}

// A list answer just under the bound: what decoding it costs. Answers that large are decoded
// off the UI thread, so this is the worker's share, not a stall of the window.
void answerAtTheBound(benchmark::State& state)
{
    const qint64 bound = ApiClientOptions{}.maxAnswerBytes;
    QJsonArray channels;
    QByteArray bytes;
    for (int i = 0;; ++i) {
        channels.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)},
                                    {"name", QStringLiteral("channel-%1-with-a-longer-name").arg(i)},
                                    {"type", "text"},
                                    {"position", i}});
        if (i % 1000 == 999) {
            bytes = QJsonDocument(QJsonObject{{"channels", channels}}).toJson(QJsonDocument::Compact);
            if (bytes.size() > bound * 9 / 10) {
                break;
            }
        }
    }
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc.object().size());
    }
}

} // namespace

BENCHMARK(longBodyLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(longNameLine)->Unit(benchmark::kMillisecond);
BENCHMARK(answerAtTheBound)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
