// The painted message list: frame times while scrolling a channel of 10,000 loaded messages
// (replies, reactions, attachments, markdown) as its pictures arrive from a local server,
// the time from opening a channel of 50 to the first frame of its whole screen (app bar,
// list, composer, members pane), and the heap that 1,000 loaded messages cost, records and
// list together.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "core/platform/image_loader.h"
#include "core/state/container.h"
#include "core/theme/app_theme.h"
#include "features/channels/channel_cache.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/servers/selected_server.h"
#include "tools/devbackend/dev_messages.h"
#include "tools/devbackend/dev_servers.h"

using namespace ostrim;
using bench::percentile;
using bench::worst;

namespace {

// Addresses of the pictures a channel shows; without a server they answer nothing.
struct Addresses {
    std::function<QString(int)> picture = [](int n) { return QStringLiteral("http://127.0.0.1:1/i/%1.png").arg(n); };
    std::function<QString(int)> avatar = [](int) { return QString(); };
};

// Newest first, as the holder keeps them: a mix of plain lines, markdown, replies, reactions,
// file cards and images (every other one without its size, so its row grows when it
// arrives), by authors with pictures of their own when the addresses give them.
QList<Message> channel(int n, const Addresses& at = {})
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<Message> list;
    list.reserve(n);
    std::shared_ptr<const Message> previous;
    for (int i = 0; i < n; ++i) {
        Message m;
        m.id = QStringLiteral("m%1").arg(i);
        m.channelId = QStringLiteral("bench");
        m.authorId = QStringLiteral("user%1").arg(i % 7);
        m.authorDisplayName = QStringLiteral("Member %1").arg(i % 7);
        m.authorUsername = QStringLiteral("member%1").arg(i % 7);
        m.createdAt = DateTime::fromQDateTime(now.addSecs(-45LL * i));
        if (const QString avatar = at.avatar(i % 7); !avatar.isEmpty()) {
            m.authorAvatarUrl = avatar;
        }
        switch (i % 6) {
        case 0:
            m.content = QStringLiteral("Plain words about the build number %1 and what it changed.").arg(i);
            break;
        case 1:
            m.content = QStringLiteral("**Release %1** is out: see [the notes](https://example.com/r/%1) and run "
                                       "`scripts/test.sh` before\n\n> merging anything\n\n```\nmake -j3\n```")
                            .arg(i);
            break;
        case 2:
            m.type = MessageType::reply;
            m.content = QStringLiteral("Agreed, with one remark about item %1.").arg(i);
            if (previous) {
                m.replyTo = previous;
                m.replyToId = previous->id;
            }
            break;
        case 3:
            m.content = QStringLiteral("Logs attached.");
            m.attachments = {{QStringLiteral("f%1").arg(i), QStringLiteral("build-%1.log").arg(i),
                              QStringLiteral("text/plain"), 18432 + i, QStringLiteral("http://127.0.0.1:1/f/%1.log").arg(i),
                              std::nullopt, std::nullopt}};
            break;
        case 4:
            m.content = QStringLiteral("Screenshot:");
            m.attachments = {{QStringLiteral("i%1").arg(i), QStringLiteral("shot-%1.png").arg(i), QStringLiteral("image/png"),
                              204800, at.picture(i), std::nullopt, std::nullopt}};
            if (i % 12 == 4) {
                m.attachments.first().width = 1280;
                m.attachments.first().height = 720;
            }
            break;
        default:
            m.content = QStringLiteral("Nice 🎉");
            break;
        }
        if (i % 3 == 0) {
            m.reactions = {{QStringLiteral("👍"), 3, i % 2 == 0, {QStringLiteral("user1"), QStringLiteral("user2")}},
                           {QStringLiteral("🚀"), 1, false, {QStringLiteral("user3")}}};
        }
        list << m;
        previous = std::make_shared<const Message>(m);
    }
    return list;
}

struct Shown {
    state::Container c;
    MessageListView view{c, QStringLiteral("bench")};
    explicit Shown(const QList<Message>& messages)
    {
        AppTheme::attach(&view, HalvoColors::dark());
        view.resize(900, 800);
        view.setMessages(messages);
        view.show();
        QCoreApplication::processEvents();
    }
};

// Pictures from a server of their own, through a loader with a fresh disk cache.
struct ServedPictures {
    bench::PictureServer server{QSize(1280, 720), 16, 7};
    QTemporaryDir cache;
    ImageLoader loader{cache.path()};
    int arrived = 0;
    ServedPictures()
    {
        loader.setSources(PictureSources(QUrl(server.picture(0)), {}));
        ImageLoader::setShared(&loader);
        QObject::connect(&loader, &ImageLoader::settled, &loader, [this](const QUrl&, bool ok) { arrived += ok; });
    }
    ~ServedPictures() { ImageLoader::setShared(nullptr); }
    Addresses addresses() const
    {
        return {[this](int n) { return server.picture(n); }, [this](int n) { return server.avatar(n); }};
    }
};

// Counts the paints a widget gets, so that a frame is known to hold one.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// One frame: the scroll, then everything the event loop has for it (network answers,
// finished pictures, the paint of what the scroll uncovered and its flush). False when the
// frame held no paint of the list.
bool frame(MessageListView& view, const PaintCounter& paints, int dy, double& ms, double& cpuMs)
{
    const int before = paints.count;
    const double cpu = bench::threadCpuMs();
    QElapsedTimer t;
    t.start();
    view.scrollByPixels(dy);
    QCoreApplication::processEvents();
    ms = double(t.nsecsElapsed()) / 1e6;
    cpuMs = bench::threadCpuMs() - cpu;
    return paints.count > before;
}

int topEnd(const MessageListView& view) { return view.contentHeight() - view.viewport()->height(); }

// Through the whole channel to its oldest message and back to the newest, `step` pixels a
// frame, as a wheel or a dragged bar does, while its pictures arrive. The 8-pixel case goes
// the whole way in 60-pixel jumps that are not counted, with runs of counted 8-pixel frames
// along it. The run checks that it did reach the oldest row and came back.
void BM_ScrollFrames(benchmark::State& state)
{
    ServedPictures pictures;
    Shown s(channel(10000, pictures.addresses()));
    const PaintCounter paints(s.view.viewport());
    const int step = int(state.range(0));
    std::vector<double> frames;
    std::vector<double> cpu;
    int unpainted = 0;
    int oldestSeen = 0;
    bool reachedTop = false;
    bool returned = false;
    for (auto _ : state) {
        for (const int direction : {1, -1}) {
            int counted = 0;
            for (int guard = 0; guard < 400000; ++guard) {
                if ((direction > 0 && s.view.offset() >= topEnd(s.view)) || (direction < 0 && s.view.isAtBottom())) {
                    break;
                }
                const bool timed = step >= 60 || counted++ % 400 < 100;
                double ms = 0;
                double cpuMs = 0;
                const bool painted = frame(s.view, paints, direction * (timed ? step : 60), ms, cpuMs);
                if (timed) {
                    frames.push_back(ms);
                    cpu.push_back(cpuMs);
                    unpainted += !painted;
                }
                oldestSeen = std::max(oldestSeen, s.view.visibleRows().second);
            }
            if (direction > 0) {
                reachedTop = s.view.offset() >= topEnd(s.view);
            }
        }
        returned = s.view.isAtBottom();
    }
    if (oldestSeen != 9999 || !reachedTop || !returned) {
        state.SkipWithError("the scroll did not travel through every row and back");
    } else if (pictures.server.served() == 0 || pictures.arrived == 0) {
        state.SkipWithError("no picture came from the server");
    } else if (unpainted > int(frames.size()) / 100) {
        state.SkipWithError("frames went by without a paint of the list");
    }
    state.counters["p50_ms"] = percentile(frames, 0.50);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["max_ms"] = worst(frames);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    state.counters["cpu_max_ms"] = worst(cpu);
    state.counters["over_16ms"] = double(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; }));
    state.counters["frames"] = double(frames.size());
    state.counters["unpainted"] = unpainted;
    state.counters["served"] = pictures.server.served();
    state.counters["pictures"] = pictures.arrived;
    state.counters["oldest_row"] = oldestSeen;
    state.counters["layouts"] = s.view.layoutsMade();
}
BENCHMARK(BM_ScrollFrames)->ArgName("px_per_frame")->Arg(8)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

// From opening a channel of 50 loaded messages to the first frame of its whole screen: the
// app bar, the list, the composer and the members pane, built and painted. The backend runs
// on a thread of its own; the channel's messages and members are loaded by a first opening
// that is not counted, as they are when the user comes back to a channel.
void BM_OpenChannel(benchmark::State& state)
{
    bench::BackendThread backend;
    QString channelId;
    QString serverId;
    backend.with([&](dev::DevBackend& b) {
        const auto ada = b.createUser(QStringLiteral("ada@example.com"), QStringLiteral("ada"),
                                      QStringLiteral("correct horse"), QStringLiteral("Ada"));
        const auto bo = b.createUser(QStringLiteral("bo@example.com"), QStringLiteral("bo"),
                                     QStringLiteral("battery staple"), QStringLiteral("Bo"));
        auto& servers = b.module<dev::ServersModule>();
        serverId = servers.addServer(ada.id, QStringLiteral("Team"));
        const QString category = servers.addCategory(serverId, QStringLiteral("Text"));
        channelId = servers.addChannel(serverId, category, QStringLiteral("general"));
        auto& messages = b.module<dev::MessagesModule>();
        for (int i = 0; i < 50; ++i) {
            messages.addMessage(channelId, i % 2 ? ada.id : bo.id,
                                i % 5 ? QStringLiteral("Plain words about build %1.").arg(i)
                                      : QStringLiteral("**Release %1** is out: see `notes` \n\n> then merge").arg(i),
                                50 - i);
        }
    });
    bench::SignedInClient client(backend, QStringLiteral("ada@example.com"), QStringLiteral("correct horse"));
    Channel channel{.id = channelId, .serverId = serverId, .name = QStringLiteral("general"), .type = ChannelType::text};
    auto& cache = client.c.read(channelCacheProvider.ref());
    cache.set(cache.value().merged({channel}));
    client.c.read(selectedServerIdProvider.ref()).set(serverId);

    QWidget window;
    AppTheme::attach(&window, HalvoColors::dark());
    window.resize(1280, 800);
    window.show();
    auto open = [&] {
        auto* screen = new ChannelScreen(client.c, channelId, &window);
        screen->setGeometry(window.rect());
        screen->show();
        window.repaint();
        return screen;
    };
    {
        std::unique_ptr<ChannelScreen> first(open());
        bench::SignedInClient::waitUntil([&] { return first->list() && first->list()->messages().size() == 50; });
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<ChannelScreen> screen(open());
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!screen->list() || screen->list()->messages().size() != 50) {
            state.SkipWithError("the channel opened without its messages");
        }
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    state.counters["p50_ms"] = percentile(times, 0.50);
    state.counters["p99_ms"] = percentile(times, 0.99);
    state.counters["max_ms"] = worst(times);
}
BENCHMARK(BM_OpenChannel)->Iterations(100)->Unit(benchmark::kMillisecond);

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap that 1,000 messages take, records and list, after a scroll through all of them
// (the list keeps layouts only near the viewport). Measured against a shown empty list, so the
// window's own backing store is left out, after a first pass has warmed the caches that every
// channel shares (glyphs, fonts, the theme's pictures).
void scrollThrough(MessageListView& view)
{
    while (view.offset() < view.contentHeight() - view.viewport()->height()) {
        view.scrollByPixels(400);
        view.viewport()->repaint();
    }
    view.scrollToBottom();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
}

void BM_MemoryPerThousand(benchmark::State& state)
{
    {
        Shown warm(channel(1000));
        scrollThrough(warm.view);
    }
    std::vector<double> total;
    std::vector<double> records;
    for (auto _ : state) {
        auto s = std::make_unique<Shown>(QList<Message>{});
        malloc_trim(0);
        const size_t before = heapInUse();
        QList<Message> messages = channel(1000);
        records.push_back(double(heapInUse() - before) / (1024.0 * 1024.0));
        s->view.setMessages(messages);
        messages.clear();
        scrollThrough(s->view);
        total.push_back(double(heapInUse() - before) / (1024.0 * 1024.0));
    }
    state.counters["records_MB"] = *std::max_element(records.begin(), records.end());
    state.counters["MB"] = *std::max_element(total.begin(), total.end());
}
BENCHMARK(BM_MemoryPerThousand)->Iterations(3)->Unit(benchmark::kMillisecond);

// A message of another's on screen whose pictures are hostile: one whose body never ends
// and one that declares itself 1 by 60000 pixels, beside an ordinary one, while the list
// scrolls a little up and down for five seconds. The heap and the resident memory grow by
// no more than the pictures' bounds, and the frames keep their pace.
void BM_HostilePictureOnScreen(benchmark::State& state)
{
    ServedPictures pictures;
    QList<Message> messages = channel(200, pictures.addresses());
    messages.first().attachments = {
        {QStringLiteral("e0"), QStringLiteral("endless.png"), QStringLiteral("image/png"), 1000, pictures.server.endless(0),
         std::nullopt, std::nullopt},
        {QStringLiteral("l0"), QStringLiteral("long.png"), QStringLiteral("image/png"), 1000, pictures.server.picture(1), 1, 60000},
        {QStringLiteral("o0"), QStringLiteral("ok.png"), QStringLiteral("image/png"), 1000, pictures.server.picture(2), 1280, 720}};
    Shown s(messages);
    malloc_trim(0);
    const size_t heapBefore = heapInUse();
    const double rssBefore = bench::residentMb();
    size_t heapPeak = heapBefore;
    double rssPeak = rssBefore;
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer run;
        run.start();
        for (int i = 0; run.elapsed() < 5000; ++i) {
            QElapsedTimer t;
            t.start();
            s.view.scrollByPixels(i % 40 < 20 ? 30 : -30);
            QCoreApplication::processEvents();
            frames.push_back(double(t.nsecsElapsed()) / 1e6);
            heapPeak = std::max(heapPeak, heapInUse());
            rssPeak = std::max(rssPeak, bench::residentMb());
        }
    }
    std::sort(frames.begin(), frames.end());
    // The peak is one picture's bound in flight; what is left once it is refused is the rest.
    state.counters["heap_growth_MB"] = double(heapPeak - heapBefore) / (1024.0 * 1024.0);
    state.counters["heap_after_MB"] = (double(heapInUse()) - double(heapBefore)) / (1024.0 * 1024.0);
    state.counters["rss_growth_MB"] = rssPeak - rssBefore;
    state.counters["frame_p95_ms"] = frames.empty() ? 0 : frames[frames.size() * 95 / 100];
}
BENCHMARK(BM_HostilePictureOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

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
