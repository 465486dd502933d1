// Long lists: the members pane of a server of 60,000 and of 200,000 members from the local
// backend (the time from opening to the list shown, the memory it costs, the longest stall of
// the UI thread while five presence changes a second arrive, and the scroll steps and a
// flick); a bare list of 200,000 items given a new set of the same keys as a presence change
// does, scrolled a step at a time and flicked, with the heap it holds; a painted list of
// 200,000 rows of different heights given its rows, then scrolled and flicked with each step
// painted; and a message of
// 10,000 reactions laid out and painted, and a row of an ordinary message laid out after it;
// and the server rail of a user in 1,000 and in 5,000 servers.
// Each run prints the machine's load beside its figures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <malloc.h>

#include <functional>
#include <vector>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "shared/widgets/lazy_list.h"
#include "shared/widgets/painted_list.h"
#include "features/messages/presentation/message_row.h"
#include "features/servers/members_notifier.h"
#include "features/people/presentation/members_panel.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "features/notifications/notifications_notifier.h"
#include "features/servers/servers_notifier.h"
#include "tools/devbackend/dev_store.h"
#include "tools/devbackend/scale_seed.h"

using namespace ostrim;
using bench::percentile;
using bench::worst;

namespace {

constexpr int kItems = 200000;

double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The one-minute load of the machine, as /proc/loadavg gives it.
double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    return f.readAll().split(' ').value(0).toDouble();
}

LazyList::Items membersLike(const QStringList& keys)
{
    LazyList::Items items;
    items.keys = keys;
    items.build = [](int) {
        auto* w = new QWidget;
        w->setFixedHeight(44);
        return w;
    };
    items.update = [](QWidget* w, int) { w->update(); };
    items.estimate = [](int) { return 44; };
    return items;
}

QStringList memberKeys()
{
    QStringList keys;
    keys.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        keys << QStringLiteral("member:%1-7a1c-4f2e-9b8d-%2").arg(i, 8, 16, QLatin1Char('0')).arg(i * 7919, 12, 10, QLatin1Char('0'));
    }
    return keys;
}

void BM_LongList(benchmark::State& state)
{
    const QStringList keys = memberKeys();
    std::vector<double> setItems, steps, flick;
    double heap = 0;
    for (auto _ : state) {
        QWidget window;
        window.resize(240, 800);
        const double before = heapMb();
        auto* list = new LazyList(&window);
        list->resize(240, 800);
        window.show();
        QElapsedTimer t;
        t.start();
        list->setItems(membersLike(keys));
        setItems.push_back(t.nsecsElapsed() / 1e6);
        heap = heapMb() - before;
        // Five presence changes: the same keys again, the shown widgets updated.
        for (int i = 0; i < 5; ++i) {
            t.restart();
            list->setItems(membersLike(keys));
            setItems.push_back(t.nsecsElapsed() / 1e6);
        }
        // Wheel notches.
        for (int i = 0; i < 100; ++i) {
            t.restart();
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 72);
            steps.push_back(t.nsecsElapsed() / 1e6);
        }
        // A flick: large jumps down the list.
        for (int i = 0; i < 50; ++i) {
            t.restart();
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 4000);
            flick.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    state.counters["set_items_p50_ms"] = percentile(setItems, 0.5);
    state.counters["set_items_max_ms"] = worst(setItems);
    state.counters["step_p50_ms"] = percentile(steps, 0.5);
    state.counters["step_max_ms"] = worst(steps);
    state.counters["flick_max_ms"] = worst(flick);
    state.counters["heap_B_per_item"] = heap * 1024 * 1024 / kItems;
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_LongList)->Iterations(3)->Unit(benchmark::kMillisecond);

// Rows of three heights with a line of text each, as the search hits or the pull requests.
class PaintedRows : public PaintedList {
public:
    void fill(int count) { setRows(count, 0); }
    QString rowText(int index, QAccessible::Text) const override { return QStringLiteral("Row %1").arg(index); }

protected:
    int rowHeight(int index) const override { return 40 + index % 3 * 12; }
    void paintRow(QPainter& p, int index, const QRect& rect) override
    {
        ++painted;
        p.drawText(rect, Qt::AlignVCenter, rowText(index, QAccessible::Name));
    }
    void rowChosen(int) override { }

public:
    int painted = 0;
};

void BM_PaintedList(benchmark::State& state)
{
    std::vector<double> setRows, steps, flick;
    double paintedPerStep = 0;
    for (auto _ : state) {
        PaintedRows list;
        list.resize(240, 800);
        list.show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        list.fill(kItems);
        setRows.push_back(t.nsecsElapsed() / 1e6);
        QScrollBar* bar = list.verticalScrollBar();
        QCoreApplication::processEvents();
        list.painted = 0;
        // Wheel notches, each painted.
        for (int i = 0; i < 100; ++i) {
            t.restart();
            bar->setValue(bar->value() + 72);
            QCoreApplication::processEvents();
            steps.push_back(t.nsecsElapsed() / 1e6);
        }
        paintedPerStep = list.painted / 100.0;
        for (int i = 0; i < 50; ++i) {
            t.restart();
            bar->setValue(bar->value() + 40000);
            QCoreApplication::processEvents();
            flick.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    state.counters["rows_painted_per_step"] = paintedPerStep;
    state.counters["set_rows_max_ms"] = worst(setRows);
    state.counters["step_p50_ms"] = percentile(steps, 0.5);
    state.counters["step_max_ms"] = worst(steps);
    state.counters["flick_max_ms"] = worst(flick);
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_PaintedList)->Iterations(3)->Unit(benchmark::kMillisecond);

// The longest the event loop went without turning while `run` runs it for `ms`.
double longestStall(int ms, const std::function<void()>& each = {})
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer gap;
    gap.start();
    double worstGap = 0;
    while (clock.elapsed() < ms) {
        if (each) {
            each();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        worstGap = std::max(worstGap, gap.nsecsElapsed() / 1e6);
        gap.restart();
    }
    return worstGap;
}

void BM_MembersPanel(benchmark::State& state)
{
    const int count = int(state.range(0));
    bench::BackendThread backend;
    QString serverId;
    QStringList someMembers;
    backend.with([&](dev::DevBackend& b) {
        const auto owner = b.createUser(QStringLiteral("owner@ostrim.dev"), QStringLiteral("owner"),
                                        QStringLiteral("owner-password"));
        serverId = dev::seedScale(b, owner.id, {.members = count}).crowdServerId;
        const QStringList ids = b.store().members.value(serverId).keys();
        for (int i = 0; i < 200; ++i) {
            someMembers << ids.at((i * 7919) % ids.size());
        }
    });
    bench::SignedInClient client(backend, QStringLiteral("owner@ostrim.dev"), QStringLiteral("owner-password"));
    // The answer alone, served, carried and parsed: what the pane adds is the rest.
    QElapsedTimer answer;
    answer.start();
    bool answered = false;
    auto fetch = [](std::shared_ptr<ApiClient> api, QString path, bool* done) -> QCoro::Task<> {
        try {
            co_await api->send({"GET", path, {}, {}, std::nullopt}, std::nullopt, MembersNotifier::kMaxMemberListBytes);
        } catch (...) {
        }
        *done = true;
    };
    auto task = fetch(client.c.read(apiClientProvider.ref()).value(),
                      QStringLiteral("/servers/") + serverId + QStringLiteral("/members"), &answered);
    bench::SignedInClient::waitUntil([&] { return answered; }, 120000);
    const double answerMs = answer.elapsed();
    // The backend lets go of the answer it built once it is on the wire.
    longestStall(1500);
    double shownMs = 0, costMb = 0, presenceStall = 0, stepMax = 0, flickMax = 0;
    bool loaded = false;
    for (auto _ : state) {
        const double before = heapMb();
        QWidget window;
        window.resize(240, 800);
        QElapsedTimer t;
        t.start();
        auto* panel = new MembersPanel(client.c, serverId, &window);
        panel->resize(240, 800);
        window.show();
        MembersNotifier& members = client.c.read(membersProvider(serverId));
        bench::SignedInClient::waitUntil([&] { return !members.state().isLoading(); }, 120000);
        loaded = members.state().isData();
        bench::SignedInClient::waitUntil([&] { return !loaded || panel->shownArea() == panel->list(); }, 60000);
        shownMs = t.elapsed();
        QCoreApplication::processEvents();
        // The heap the pane and its holder hold (the answer's text and document are gone by now).
        costMb = heapMb() - before;
        if (!loaded) {
            continue;
        }
        // Five presence changes a second for two seconds.
        int sent = 0;
        QElapsedTimer pace;
        pace.start();
        presenceStall = longestStall(2000, [&] {
            if (pace.elapsed() >= sent * 200) {
                const QString user = someMembers.at(sent % someMembers.size());
                const int status = sent % 2 ? 0 : 1;
                backend.post([serverId, user, status](dev::DevBackend& b) {
                    b.publish(QStringLiteral("server:") + serverId, QStringLiteral("presence_update"),
                              {{"user_id", user}, {"status", status}});
                });
                ++sent;
            }
        });
        QScrollBar* bar = panel->list()->verticalScrollBar();
        for (int i = 0; i < 50; ++i) {
            t.restart();
            bar->setValue(bar->value() + 72);
            QCoreApplication::processEvents();
            stepMax = std::max(stepMax, t.nsecsElapsed() / 1e6);
        }
        for (int i = 0; i < 30; ++i) {
            t.restart();
            bar->setValue(bar->value() + 6000);
            QCoreApplication::processEvents();
            flickMax = std::max(flickMax, t.nsecsElapsed() / 1e6);
        }
    }
    state.counters["loaded"] = loaded ? 1 : 0;
    state.counters["answer_ms"] = answerMs;
    state.counters["shown_ms"] = shownMs;
    state.counters["shown_after_answer_ms"] = shownMs - answerMs;
    state.counters["cost_MB"] = costMb;
    state.counters["KB_per_member"] = costMb * 1024 / count;
    state.counters["presence_stall_max_ms"] = presenceStall;
    state.counters["step_max_ms"] = stepMax;
    state.counters["flick_max_ms"] = flickMax;
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_MembersPanel)->Arg(60000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The server rail of a user in thousands of servers: the time from the list's arrival to the
// rail placed, the longest stall of the UI thread meanwhile, a refresh of the same list, a
// change of an unread count with four channels of every server known, and the rail scrolled
// a tile at a time and flicked from end to end with the tiles it builds and paints.
void BM_ServerRail(benchmark::State& state)
{
    const int count = int(state.range(0));
    bench::BackendThread backend;
    backend.with([&](dev::DevBackend& b) {
        const auto user = b.createUser(QStringLiteral("rail@ostrim.dev"), QStringLiteral("rail"), QStringLiteral("rail-password"));
        dev::seedScale(b, user.id, {.servers = count});
    });
    bench::SignedInClient client(backend, QStringLiteral("rail@ostrim.dev"), QStringLiteral("rail-password"));
    ServersNotifier& servers = client.c.read(serversProvider.ref());
    bench::SignedInClient::waitUntil([&] { return servers.state().isData(); }, 120000);
    double placedMs = 0, placeStall = 0, refreshMs = 0, refreshStall = 0, unreadChange = 0, stepMax = 0, flickMax = 0;
    // Four channels of every server known to the counts, as after browsing them.
    NotificationsNotifier& counts = client.c.read(notificationsProvider.ref());
    for (const Server& server : *servers.valueOrNull()) {
        QMap<QString, int> channels;
        for (int i = 0; i < 4; ++i) {
            channels.insert(server.id + QStringLiteral("-c%1").arg(i), 0);
        }
        counts.setServerChannelUnreads(channels, server.id);
    }
    for (auto _ : state) {
        QWidget window;
        window.resize(ServerListSidebar::kWidth, 900);
        QElapsedTimer t;
        t.start();
        auto* rail = new ServerListSidebar(client.c, std::nullopt, [](std::optional<QString>) {}, &window);
        rail->resize(ServerListSidebar::kWidth, 900);
        window.show();
        placedMs = t.nsecsElapsed() / 1e6;
        placeStall = std::max(placedMs, longestStall(300));
        // The same list again, as after a return of the connection.
        t.restart();
        client.c.invalidate(serversProvider.ref());
        double worstGap = 0;
        QElapsedTimer gap;
        gap.start();
        bench::SignedInClient::waitUntil([&] {
            worstGap = std::max(worstGap, gap.nsecsElapsed() / 1e6);
            gap.restart();
            return servers.state().isData() && rail->serverList()->count() == count;
        }, 120000);
        refreshMs = t.nsecsElapsed() / 1e6;
        refreshStall = worstGap;
        // Counts that change, as messages arrive in channels not on screen.
        const QList<Server> listed = *servers.valueOrNull();
        for (int i = 0; i < 10; ++i) {
            t.restart();
            const QString server = listed.at((i * 997) % listed.size()).id;
            counts.setServerChannelUnreads({{server + QStringLiteral("-new%1").arg(i), 1}}, server);
            QCoreApplication::processEvents();
            unreadChange = std::max(unreadChange, t.nsecsElapsed() / 1e6);
        }
        QScrollBar* bar = rail->serverList()->verticalScrollBar();
        for (int i = 0; i < 50; ++i) {
            t.restart();
            bar->setValue(bar->value() + 56);
            window.repaint();
            QCoreApplication::processEvents();
            stepMax = std::max(stepMax, t.nsecsElapsed() / 1e6);
        }
        for (int i = 0; i < 20; ++i) {
            t.restart();
            bar->setValue(i % 2 ? bar->minimum() : bar->maximum());
            window.repaint();
            QCoreApplication::processEvents();
            flickMax = std::max(flickMax, t.nsecsElapsed() / 1e6);
        }
    }
    state.counters["unread_change_max_ms"] = unreadChange;
    state.counters["placed_ms"] = placedMs;
    state.counters["place_stall_max_ms"] = placeStall;
    state.counters["refresh_ms"] = refreshMs;
    state.counters["refresh_stall_max_ms"] = refreshStall;
    state.counters["step_max_ms"] = stepMax;
    state.counters["flick_max_ms"] = flickMax;
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_ServerRail)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

struct NoPictures : detail::RowPictures {
    QPixmap picture(const QString&, QSize, bool, qreal) override { return {}; }
    std::optional<QSize> naturalSize(const QString&) override { return std::nullopt; }
};

Message plain(const QString& id, const QString& text)
{
    Message m;
    m.id = id;
    m.channelId = QStringLiteral("c1");
    m.authorId = QStringLiteral("u1");
    m.authorDisplayName = QStringLiteral("Ann");
    m.content = text;
    m.createdAt = DateTime::now();
    return m;
}

void BM_Reactions(benchmark::State& state)
{
    const int count = int(state.range(0));
    Message m = plain(QStringLiteral("1"), QStringLiteral("hi"));
    for (int i = 0; i < count; ++i) {
        // Distinct texts, as many distinct emoji as a message may carry.
        m.reactions.append({QString::fromUcs4(std::u32string(1, char32_t(0x1F300 + i % 700)).data(), 1) + QString::number(i / 700), 1, false, {}});
    }
    Message huge = plain(QStringLiteral("2"), QStringLiteral("hi"));
    huge.reactions = {{QString(1000000, QLatin1Char('x')), 1, false, {}}};
    detail::BodyStyle style;
    style.body = QFont(QStringLiteral("Inter"));
    style.body.setPixelSize(13);
    NoPictures pictures;
    std::vector<double> layout, paint, after, hugeLayout;
    double hugeMb = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const detail::MessageRow row(m, false, 700, {}, style, pictures, {});
        layout.push_back(t.nsecsElapsed() / 1e6);
        // One screen of the row painted, as the list paints the part in view.
        QImage image(700, 800, QImage::Format_ARGB32_Premultiplied);
        t.restart();
        {
            QPainter p(&image);
            p.setClipRect(image.rect());
            detail::MessageRow::PaintState ps;
            ps.now = QDateTime::currentDateTime();
            row.paint(p, HalvoColors::dark(), pictures, ps);
        }
        paint.push_back(t.nsecsElapsed() / 1e6);
        // The next ordinary message with a reaction of its own.
        Message next = plain(QStringLiteral("3"), QStringLiteral("next"));
        next.reactions = {{QStringLiteral("\U0001F44D"), 1, false, {}}};
        t.restart();
        const detail::MessageRow nextRow(next, false, 700, {}, style, pictures, {});
        {
            QPainter p(&image);
            p.setClipRect(image.rect());
            detail::MessageRow::PaintState ps;
            ps.now = QDateTime::currentDateTime();
            nextRow.paint(p, HalvoColors::dark(), pictures, ps);
        }
        after.push_back(t.nsecsElapsed() / 1e6);
        const double before = bench::residentMb();
        t.restart();
        {
            const detail::MessageRow hugeRow(huge, false, 700, {}, style, pictures, {});
            QPainter p(&image);
            p.setClipRect(image.rect());
            detail::MessageRow::PaintState ps;
            ps.now = QDateTime::currentDateTime();
            hugeRow.paint(p, HalvoColors::dark(), pictures, ps);
        }
        hugeLayout.push_back(t.nsecsElapsed() / 1e6);
        hugeMb = std::max(hugeMb, bench::residentMb() - before);
    }
    state.counters["layout_max_ms"] = worst(layout);
    state.counters["paint_max_ms"] = worst(paint);
    state.counters["next_row_max_ms"] = worst(after);
    state.counters["million_chars_ms"] = worst(hugeLayout);
    state.counters["million_chars_MB"] = hugeMb;
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_Reactions)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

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
