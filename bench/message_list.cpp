// The painted message list: frame times while scrolling a channel of 10,000 loaded messages
// (replies, reactions, attachments, markdown), the time to the first painted frame of a
// channel of 50, and the heap that 1,000 loaded messages cost, records and list together.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/state/container.h"
#include "core/theme/app_theme.h"
#include "features/messages/presentation/message_list_view.h"

using namespace ostrim;

namespace {

// Newest first, as the holder keeps them: a mix of plain lines, markdown, replies, reactions,
// file cards and images (their address answers nothing, so their boxes keep the placeholder).
QList<Message> channel(int n)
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
                              204800, QStringLiteral("http://127.0.0.1:1/i/%1.png").arg(i), 1280, 720}};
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

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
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

// Up through the channel and back, `step` pixels a frame, as a wheel or a dragged bar does;
// each frame lays out what it uncovers and paints it, as the window's next update would.
void BM_ScrollFrames(benchmark::State& state)
{
    Shown s(channel(10000));
    const int step = int(state.range(0));
    std::vector<double> frames;
    for (auto _ : state) {
        int direction = 1;
        for (int frame = 0; frame < 4000; ++frame) {
            const int next = s.view.offset() + direction * step;
            if (next < 0 || next > s.view.contentHeight() - s.view.viewport()->height()) {
                direction = -direction;
            }
            QElapsedTimer t;
            t.start();
            s.view.scrollByPixels(direction * step);
            QCoreApplication::processEvents();
            frames.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["p50_ms"] = percentile(frames, 0.50);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["max_ms"] = *std::max_element(frames.begin(), frames.end());
}
BENCHMARK(BM_ScrollFrames)->ArgName("px_per_frame")->Arg(8)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

// From a new list to its first painted frame, for a channel of 50 messages.
void BM_OpenFirstFrame(benchmark::State& state)
{
    const QList<Message> messages = channel(50);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        state::Container c;
        MessageListView view(c, QStringLiteral("bench"));
        AppTheme::attach(&view, HalvoColors::dark());
        view.resize(900, 800);
        view.setMessages(messages);
        view.show();
        view.viewport()->repaint();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["p50_ms"] = percentile(times, 0.50);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
}
BENCHMARK(BM_OpenFirstFrame)->Iterations(50)->Unit(benchmark::kMillisecond);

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    AppTheme::applyToApplication(HalvoColors::dark());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
