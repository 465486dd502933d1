// Decode-and-deliver rate of incoming realtime frames: one frame text through the
// manager's frame handler to the listeners of its topic.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/network/realtime_manager.h"
#include "core/storage/memory_secure_store.h"
#include "core/storage/plain_store.h"
#include "core/storage/token_storage.h"

using namespace ostrim;

namespace {

// The content is ASCII, so each step of contentLength adds exactly one character to the frame;
// everything else in it is fixed.
QString messageFrame(int contentLength)
{
    const QJsonObject message{
        {QStringLiteral("id"), QStringLiteral("0b8f4c2e-5d7a-4f1e-9a3b-6c2d8e1f0a9b")},
        {QStringLiteral("channel_id"), QStringLiteral("c5e1a7b3-2f4d-4c6e-8a0b-1d3f5e7a9c2b")},
        {QStringLiteral("content"), QString(contentLength, QLatin1Char('x'))},
        {QStringLiteral("author"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")},
                                               {QStringLiteral("username"), QStringLiteral("ada")},
                                               {QStringLiteral("display_name"), QStringLiteral("Ada")}}},
        {QStringLiteral("inserted_at"), QStringLiteral("2024-05-01T12:00:00.000000Z")},
        {QStringLiteral("reactions"), QJsonArray{}},
    };
    // The third element is the topic. BM_DeliverFrame subscribes to this same string, and
    // BM_FrameForOtherTopic relies on subscribing to a different one.
    const QJsonArray frame{QJsonValue::Null, QJsonValue::Null, QStringLiteral("channel:c1"), QStringLiteral("new_message"), message};
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

// Member order matters: the storage's callback returns a reference to plain through this, so plain
// is built first and destroyed last.
struct Manager {
    MemoryPlainStore plain;
    std::shared_ptr<TokenStorage> storage = std::make_shared<TokenStorage>(
        std::make_unique<MemorySecureStore>(), [this]() -> PlainStore& { return plain; });
    RealtimeManager manager{storage, RealtimeOptions{}};
};

void BM_DeliverFrame(benchmark::State& state)
{
    Manager m;
    const int listeners = int(state.range(1));
    qint64 delivered = 0;
    // Declared after m and delivered, so the handles are destroyed before the manager and the
    // counter that the callbacks write to.
    std::vector<RealtimeManager::Unsubscribe> subs;
    for (int i = 0; i < listeners; ++i) {
        subs.push_back(m.manager.subscribe(QStringLiteral("channel:c1"), [&delivered](const RealtimeMessage& msg) {
            delivered += msg.payload.size();
        }));
    }
    // Built once outside the loop, so encoding the JSON is not timed.
    const QString frame = messageFrame(int(state.range(0)));
    for (auto _ : state) {
        m.manager.receiveFrame(frame);
    }
    benchmark::DoNotOptimize(delivered);
    // A frame counts once however many listeners it reaches: with 8 listeners it is still one
    // item.
    state.SetItemsProcessed(state.iterations()); // frames per second
    // QString holds UTF-16, two bytes a unit, so this is the size in memory, not that of the UTF-8
    // text.
    state.SetBytesProcessed(state.iterations() * frame.size() * 2);
}
// The second case differs from the first only in listeners, the third only in content length, so
// each cost can be read separately.
BENCHMARK(BM_DeliverFrame)->ArgNames({"content", "listeners"})->Args({40, 1})->Args({40, 8})->Args({2000, 1});

void BM_FrameForOtherTopic(benchmark::State& state)
{
    // Frames of topics nobody listens to still have to be decoded.
    Manager m;
    auto sub = m.manager.subscribe(QStringLiteral("channel:other"), [](const RealtimeMessage&) {});
    const QString frame = messageFrame(40);
    for (auto _ : state) {
        m.manager.receiveFrame(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameForOtherTopic);

} // namespace

int main(int argc, char** argv)
{
    // Lives through all the benchmarks; main runs no event loop, since the frames are handed over
    // by direct calls.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
