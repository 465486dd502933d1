// A realtime burst into an open channel: 10,000 "new_message" events sent by the local
// backend as fast as it can, while the channel's screen is shown. Reported: the longest
// stall of the UI thread (how late a 1 ms timer fired at worst, and the thread's own CPU
// time in it and at most between two ticks), how long the client took
// to take in the whole burst, and the resident memory before and after.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QJsonObject>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <memory>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "features/channels/channel_cache.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/servers/selected_server.h"
#include "tools/devbackend/dev_messages.h"
#include "tools/devbackend/dev_servers.h"

using namespace ostrim;

namespace {

constexpr int kBurst = 10000;

void BM_RealtimeBurst(benchmark::State& state)
{
    bench::BackendThread backend;
    QString channelId;
    QString serverId;
    dev::DevBackend::Account bo;
    backend.with([&](dev::DevBackend& b) {
        const auto ada = b.createUser(QStringLiteral("ada@example.com"), QStringLiteral("ada"),
                                      QStringLiteral("correct horse"), QStringLiteral("Ada"));
        bo = b.createUser(QStringLiteral("bo@example.com"), QStringLiteral("bo"), QStringLiteral("battery staple"),
                          QStringLiteral("Bo"));
        auto& servers = b.module<dev::ServersModule>();
        serverId = servers.addServer(ada.id, QStringLiteral("Team"));
        const QString category = servers.addCategory(serverId, QStringLiteral("Text"));
        channelId = servers.addChannel(serverId, category, QStringLiteral("general"));
        b.module<dev::MessagesModule>().addHistory(channelId, bo.id, 50);
    });
    bench::SignedInClient client(backend, QStringLiteral("ada@example.com"), QStringLiteral("correct horse"));
    Channel channel{.id = channelId, .serverId = serverId, .name = QStringLiteral("general"), .type = ChannelType::text};
    auto& cache = client.c.read(channelCacheProvider.ref());
    cache.set(cache.value().merged({channel}));
    client.c.read(selectedServerIdProvider.ref()).set(serverId);

    QWidget window;
    AppTheme::attach(&window, HalvoColors::dark());
    window.resize(1280, 800);
    auto* screen = new ChannelScreen(client.c, channelId, &window);
    screen->setGeometry(window.rect());
    window.show();
    MessagesNotifier& messages = client.c.read(messagesProvider(channelId));
    auto count = [&] { return messages.valueOrNull() ? messages.valueOrNull()->size() : 0; };
    bench::SignedInClient::waitUntil([&] { return count() == 50; });
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5); // the joins and first loads settle
    }

    double stallMs = 0;
    double stallCpuMs = 0;
    double cpuStallMs = 0;
    double takenMs = 0;
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        // What the allocator holds free is no part of either figure.
        malloc_trim(0);
        before = bench::residentMb();
        QElapsedTimer clock;
        QElapsedTimer burst;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        // Beside the worst lateness, what the UI thread itself ran during it: a stall with
        // little of its own time in it is the machine's load, not the client's work.
        double cpuAtTick = bench::threadCpuMs();
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const double late = double(clock.nsecsElapsed()) / 1e6 - 1.0;
            const double cpuNow = bench::threadCpuMs();
            if (late > stallMs) {
                stallMs = late;
                stallCpuMs = cpuNow - cpuAtTick;
            }
            cpuStallMs = std::max(cpuStallMs, cpuNow - cpuAtTick);
            cpuAtTick = cpuNow;
            clock.restart();
        });
        clock.start();
        tick.start();
        burst.start();
        const QString topic = QStringLiteral("channel:") + channelId;
        const QString author = bo.id;
        const QString channelKey = channelId;
        backend.post([topic, author, channelKey](dev::DevBackend& b) {
            const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            for (int i = 0; i < kBurst; ++i) {
                b.publish(topic, QStringLiteral("new_message"),
                          {{"id", QStringLiteral("burst-%1").arg(i)},
                           {"channel_id", channelKey},
                           {"author_id", author},
                           {"content", QStringLiteral("Burst message %1 with a few words in it.").arg(i)},
                           {"type", "defaultMsg"},
                           {"created_at", now},
                           {"author_username", "bo"},
                           {"author_display_name", "Bo"},
                           {"nonce", QJsonValue::Null}});
            }
        });
        bench::SignedInClient::waitUntil([&] { return count() == 50 + kBurst; }, 300000);
        takenMs = double(burst.nsecsElapsed()) / 1e6;
        // The last paint of the burst is part of it.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        tick.stop();
        malloc_trim(0);
        after = bench::residentMb();
    }
    state.counters["longest_stall_ms"] = stallMs;
    state.counters["longest_stall_cpu_ms"] = stallCpuMs;
    state.counters["longest_cpu_between_ticks_ms"] = cpuStallMs;
    state.counters["burst_ms"] = takenMs;
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = after;
    state.counters["MB_per_1000"] = (after - before) * 1000.0 / kBurst;
}
BENCHMARK(BM_RealtimeBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    // The backend's request log would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("ostrim.devbackend.debug=false\nostrim.devbackend.info=false"));
    AppTheme::applyToApplication(HalvoColors::dark());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
