/*
 * Builds the app shell in a real window, on a signed-in session with a test backend, and checks
 * the connection banner, the narrow-window fallback, the pane beside the rail and the home
 * screen's hint. Fake views note what the shell asks for and hand back named widgets, so a test
 * reads object names instead of real content. They sit in the global shellViews(), so a test that
 * wants them creates them before its fixture. The tests then act through providers, the router,
 * the rail's callback or mouse events, and look at the widgets that result.
 */
#include <QSignalSpy>
#include <QTest>

#include <QAbstractButton>
#include <QLabel>

#include "core/grab_check.h"
#include "core/layout/pane_layout_provider.h"
#include "core/network/network_config.h"
#include "core/network/realtime_providers.h"
#include "core/router/app_router.h"
#include "core/router/empty_channel_view.h"
#include "core/settings/prefs_controller.h"
#include "features/auth/session_fixture.h"
#include "features/auth/session_router.h"
#include "features/servers/selected_server.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/connection_banner.h"
#include "shared/keyboard_test_support.h"
#include "features/shell/presentation/narrow_fallback.h"
#include "features/shell/shell_views.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/pane_splitter.h"
#include "shared/widgets/widget_test_support.h"
#include "core/a11y_check.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;

namespace {

// Stand-ins for the views other features give the shell; they record how they were built.
struct FakeViews {
    // Kept in call order, so a test can ask for the first or last build. A rail without a server
    // is written as "rail:-", a pane for server s2 as "channels:s2".
    QStringList built;
    // The callback the shell gave to its latest rail. Calling it stands for a choice there: an id
    // picks that server, nullopt the direct messages.
    std::function<void(std::optional<QString>)> onSelect;

    // The builders capture this object, so it must stay at one address and outlive the shell that
    // calls them. Declared ahead of the ShellFixture, it is destroyed after it.
    FakeViews()
    {
        ShellViews& v = shellViews();
        v.serverRail = [this](state::Container&, std::optional<QString> id, std::function<void(std::optional<QString>)> cb) {
            built << QStringLiteral("rail:") + id.value_or(QStringLiteral("-"));
            onSelect = std::move(cb);
            return named(QStringLiteral("rail"));
        };
        v.channelPane = [this](state::Container&, const QString& id) {
            built << QStringLiteral("channels:") + id;
            return named(QStringLiteral("channels:") + id);
        };
        v.dmListPane = [this](state::Container&) {
            built << QStringLiteral("dms");
            return named(QStringLiteral("dms"));
        };
        v.toastOverlay = [this](state::Container&, QWidget* body) {
            built << QStringLiteral("overlay");
            auto* overlay = named(QStringLiteral("overlay"));
            auto* l = new QVBoxLayout(overlay);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(body);
            return overlay;
        };
    }
    // Empties the global set again, so that no builder with a dangling capture is left and a later
    // test without fakes gets the placeholders.
    ~FakeViews() { shellViews() = {}; }
    static QWidget* named(const QString& name)
    {
        auto* w = new QWidget;
        w->setObjectName(name);
        return w;
    }
};

// The shell as the router places it, in a window of a given width.
struct ShellFixture : SessionFixture {
    test::ThemedWindow w;
    // Declared after the window and so destroyed before it: place() has a window for as long as
    // the watch exists.
    state::Watch routerWatch;

    // `backoff`: the realtime client's wait before each reconnect, when not the tests' short one.
    explicit ShellFixture(int width = 1200, std::optional<std::chrono::milliseconds> backoff = std::nullopt)
        : w(HalvoColors::dark(), QSize(width, 700))
    {
        // The timings must be set before signIn(), after which the client connects. Base and cap
        // get the same value, so the wait cannot grow from one attempt to the next.
        if (backoff) {
            NetworkTimings timings = testTimings();
            timings.reconnectBase = *backoff;
            timings.reconnectCap = *backoff;
            useTimings(timings);
        }
        // The shell gets the window's full width: a window of 719 px must give a shell of 719 px,
        // or narrowWindow() would test the wrong width.
        w.layout->setContentsMargins(0, 0, 0, 0);
        // Three paths share one shell, while the login page lies outside it. Signing out therefore
        // leaves the whole shell, not just the page inside it.
        testing::installSessionRouter(c, [](state::Container& c) {
            ShellRoute shell;
            shell.builder = [&c](Navigator* nav) { return new AppShell(c, nav); };
            for (const char* p : {"/home", "/channel/:channelId", "/friends"}) {
                shell.routes.push_back(Route{QLatin1String(p), [](const RouteMatch& m) {
                                                 auto* page = new QLabel(m.path);
                                                 page->setObjectName(m.path);
                                                 return page;
                                             },
                                             {}});
            }
            std::vector<RouteEntry> t;
            t.emplace_back(Route{QStringLiteral("/auth/login"), [](const RouteMatch&) { return new QLabel("login"); }, {}});
            t.emplace_back(std::move(shell));
            return t;
        });
        signIn();
        settled();
        // The watch handles a navigator that comes later; the direct call places the one that is
        // there now.
        routerWatch = c.watch(routerProvider.ref(), [this] { place(); });
        place();
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    }
    // Can be called repeatedly: a navigator already in this window is left alone, another one is
    // added to the layout and shown.
    void place()
    {
        Navigator* nav = appRouter(c).navigator();
        if (nav->parentWidget() != w.window.get()) {
            w.layout->addWidget(nav);
            nav->show();
        }
    }
    AppShell* shell() { return w.window->findChild<AppShell*>(); }
    QString path() { return appRouter(c).location().path; }
    // Asks the navigator inside the shell, not the outer one that place() handles, and relies on
    // the pages being named after their paths.
    QString content() { return appRouter(c).shellNavigator()->top()->objectName(); }
};

// Counts the times a widget is shown.
struct ShowSpy : QObject {
    // Counting events catches a widget that appears briefly and is hidden again, which a look at
    // isHidden() afterwards would miss. The filter returns false, so the widget still gets its
    // events.
    int count = 0;
    explicit ShowSpy(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

} // namespace


class ShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row too. With motion reduced, the checks need not sit out animations.
    void init() { Motion::setReducedMotion(true); }
    void cleanup() { Motion::setReducedMotion(false); }

    // The rows lie on both sides of the point where the count is told: attempt 1 reads like 0,
    // attempt 2 is named. The connecting row has 4 attempts and still no text, so the state
    // matters before the count does.
    void bannerText_data()
    {
        QTest::addColumn<ConnectionState>("state");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("text"); // empty: no banner
        const QString plain = QStringLiteral("Connection lost \u2014 reconnecting\u2026");
        QTest::newRow("reconnecting, 0") << ConnectionState::reconnecting << 0 << plain;
        QTest::newRow("reconnecting, 1") << ConnectionState::reconnecting << 1 << plain;
        QTest::newRow("reconnecting, 2") << ConnectionState::reconnecting << 2
                                         << QStringLiteral("Connection lost \u2014 reconnecting (attempt 2)\u2026");
        QTest::newRow("reconnecting, 3") << ConnectionState::reconnecting << 3
                                         << QStringLiteral("Connection lost \u2014 reconnecting (attempt 3)\u2026");
        QTest::newRow("disconnected, 0") << ConnectionState::disconnected << 0 << plain;
        QTest::newRow("disconnected, 5") << ConnectionState::disconnected << 5
                                         << QStringLiteral("Connection lost \u2014 reconnecting (attempt 5)\u2026");
        QTest::newRow("connecting") << ConnectionState::connecting << 4 << QString();
        QTest::newRow("connected") << ConnectionState::connected << 0 << QString();
    }
    void bannerText()
    {
        QFETCH(ConnectionState, state);
        QFETCH(int, attempts);
        QFETCH(QString, text);
        QCOMPARE(connectionBannerText(state, attempts).value_or(QString()), text);
    }

    // The banner reads the count after the client has raised it. After a drop, Retry now
    // reconnects at once instead of after the backoff. A connection ended on purpose was
    // not lost: the banner stays hidden until one is lost again.
    void bannerFollowsTheConnection()
    {
        using namespace std::chrono_literals;
        FakeViews views;
        // With ten minutes between attempts the client cannot come back by itself while the test
        // runs, so a new connection after the click is the button's doing.
        ShellFixture f(1200, 10min);
        ConnectionBanner* banner = f.shell()->banner();
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::connected);
        QVERIFY(banner->isHidden());
        test::AccessibleEventLog log;
        f.backend.dropAllSockets();
        QTRY_VERIFY(!banner->isHidden());
        QCOMPARE(banner->text(), QStringLiteral("Connection lost \u2014 reconnecting\u2026"));
        // A screen reader hears it come, as an alert.
        QCOMPARE(QAccessible::queryAccessibleInterface(banner)->role(), QAccessible::AlertMessage);
        QVERIFY(log.told(QAccessible::Alert, QAccessible::AlertMessage, banner->text()));
        QVERIFY(banner->height() > 0);
        QTest::qWait(20); // the banner paints before the picture
        OSTRIM_VERIFY_GRAB(test::grabView(banner, QStringLiteral("shell_banner.png"), f.w.window.get(), 12));
        QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::connected);
        QTRY_VERIFY(banner->isHidden());

        f.realtime().disconnect(); // an explicit disconnect: no retry of its own
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::disconnected);
        QTest::qWait(50); // the banner would have shown by now
        QVERIFY(banner->isHidden());
        // A connection made after the deliberate end counts as a new one, and its loss has to show
        // the banner again. The long backoff keeps the state at reconnecting for the last check.
        f.realtime().connect();
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::connected);
        f.backend.dropAllSockets();
        QTRY_VERIFY(!banner->isHidden());
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::reconnecting);
    }

    // Signing out closes the connection on purpose: a reader hears nothing of a lost one and
    // the banner never shows on the way out.
    void signingOutIsNoLostConnection()
    {
        FakeViews views;
        ShellFixture f;
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::connected);
        // Signing out can delete the shell and the banner with it, so the pointer must notice; the
        // check below accepts a deleted banner as well as a hidden one.
        QPointer<ConnectionBanner> banner = f.shell()->banner();
        ShowSpy shown(banner);
        test::AccessibleEventLog log;
        testing::syncWait(f.auth().logout());
        QTRY_COMPARE(f.path(), QStringLiteral("/auth/login"));
        QTest::qWait(50); // the banner's refresh would have run by now
        QCOMPARE(shown.count, 0);
        QVERIFY(!banner || banner->isHidden());
        QVERIFY(!log.told(QAccessible::Alert, QAccessible::AlertMessage, QStringLiteral("Connection lost")));
        // The spoken texts are joined and searched for a part, which also finds the wording with
        // an attempt count.
        QVERIFY(!log.spoken().join(u'|').contains(QStringLiteral("Connection lost")));
    }

    void narrowWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("719") << 719 << true;
        QTest::newRow("720") << 720 << false;
    }
    void narrowWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        FakeViews views;
        ShellFixture f(width);
        QTRY_COMPARE(f.shell()->width(), width);
        QCOMPARE(f.shell()->isNarrow(), narrow);
        QCOMPARE(f.shell()->rail()->isVisible(), !narrow);
        QCOMPARE(f.w.window->findChild<NarrowFallback*>()->isVisible(), narrow);
        // The message is the last label found in the fallback, so a label added behind it would be
        // picked instead. It is read at both widths: a wide window holds the fallback too, hidden.
        auto* text = f.w.window->findChild<NarrowFallback*>()->findChildren<QLabel*>().last();
        QCOMPARE(text->text(), QStringLiteral("The desktop app needs at least 720px across. Resize the window, or open Ostrim on a larger screen."));
        OSTRIM_VERIFY_NAMED(f.w.window.get());
        f.w.window->grab().save(QStringLiteral("%1/shell_%2.png").arg(QCoreApplication::applicationDirPath()).arg(width));
    }

    void paneFollowsTheLayout()
    {
        FakeViews views;
        ShellFixture f;
        AppShell* shell = f.shell();
        QCOMPARE(views.built.first(), QStringLiteral("overlay"));
        QVERIFY(shell->rail()->isVisible());
        QCOMPARE(shell->channelPane()->objectName(), QStringLiteral("dms"));
        QCOMPARE(shell->channelPaneBox()->width(), 240);
        PaneLayoutNotifier& layout = f.c.read(paneLayoutProvider.ref());
        // Hiding takes effect within the call and is checked at once. The width of 333 below is
        // waited for, because the layout may apply it a little later.
        layout.toggleSidebar();
        QVERIFY(shell->channelPaneBox()->isHidden());
        QVERIFY(shell->splitter()->isHidden());
        layout.toggleSidebar();
        QVERIFY(!shell->channelPaneBox()->isHidden());
        layout.setSidebarWidth(333);
        QTRY_COMPARE(shell->channelPaneBox()->width(), 333);
        QCOMPARE(shell->splitter()->value(), 333.0);
    }

    // A drag moves the edge continuously and stores once, at its end; a double click
    // puts the width back and stores it.
    void splitterDragStoresAtTheEnd()
    {
        FakeViews views;
        QTemporaryDir dir;
        // The store lives in a temporary directory and becomes the shared one before the fixture
        // exists, so the test's widths go to this file and not to the user's preferences.
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.json")));
        PreferenceStore::setInstance(&store);
        ShellFixture f;
        f.c.read(prefsProvider.ref()).load();
        AppShell* shell = f.shell();
        QWindow* window = f.w.window->windowHandle();
        // The events go to the window, not to the splitter, so the point is mapped to window
        // coordinates. Qt picks the widget on the press and keeps sending it the moves, even far
        // from the edge.
        const QPoint start = shell->splitter()->mapTo(f.w.window.get(), QPoint(0, 200));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(30, 0));
        QTest::mouseMove(window, start + QPoint(60, 0));
        // Moves count from the press, not from one another: 240 + 60 = 300, where adding both
        // steps would give 330.
        QTRY_COMPARE(shell->channelPaneBox()->width(), 300);
        QVERIFY(!store.contains(QStringLiteral("pane.sidebar.width")));
        // 240 + 400 would be 640, but the pane stops at 420, and the release stores the width it
        // stopped at.
        QTest::mouseMove(window, start + QPoint(400, 0));
        QTRY_COMPARE(shell->channelPaneBox()->width(), 420);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(400, 0));
        QCOMPARE(store.doubleValue(QStringLiteral("pane.sidebar.width")), std::optional<double>(420));
        // The edge has moved with the pane, so its position is mapped afresh.
        const QPoint edge = shell->splitter()->mapTo(f.w.window.get(), QPoint(0, 200));
        QTest::mouseDClick(window, Qt::LeftButton, {}, edge);
        QTRY_COMPARE(shell->channelPaneBox()->width(), 240);
        QCOMPARE(store.doubleValue(QStringLiteral("pane.sidebar.width")), std::optional<double>(240));
        PreferenceStore::setInstance(nullptr);
    }

    // A server goes to "/home" with its channels; the direct-message button keeps what is
    // shown and puts the direct-message list beside it.
    void railSelection()
    {
        FakeViews views;
        ShellFixture f;
        appRouter(f.c).go(QStringLiteral("/channel/c1"));
        QCOMPARE(f.content(), QStringLiteral("/channel/c1"));
        views.onSelect(QStringLiteral("s2"));
        QCOMPARE(f.path(), QStringLiteral("/home"));
        QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::optional<QString>("s2"));
        QCOMPARE(f.shell()->channelPane()->objectName(), QStringLiteral("channels:s2"));
        // The rail is built anew with the chosen id, which also replaces onSelect; the next call
        // uses the new callback.
        QVERIFY(views.built.contains(QStringLiteral("rail:s2")));
        appRouter(f.c).go(QStringLiteral("/channel/c9"));
        views.onSelect(std::nullopt);
        QCOMPARE(f.path(), QStringLiteral("/channel/c9"));
        QCOMPARE(f.shell()->channelPane()->objectName(), QStringLiteral("dms"));
        // The list was built for this selection: in between, the record had gone on to the rail
        // and channels of s2.
        QCOMPARE(views.built.last(), QStringLiteral("dms"));
    }

    void placeholdersWithoutViews()
    {
        // No FakeViews here: shellViews() is empty, and the shell fills rail and pane with its own
        // placeholders.
        ShellFixture f;
        AppShell* shell = f.shell();
        QCOMPARE(shell->rail()->objectName(), QStringLiteral("railPlaceholder"));
        QCOMPARE(shell->rail()->width(), AppShell::railWidth);
        QCOMPARE(shell->channelPane()->objectName(), QStringLiteral("dmListPlaceholder"));
        QCOMPARE(shell->channelPane()->width(), 240);
        // Without the fakes there is no rail callback to call, so the server is chosen in its
        // provider directly. The pane is swapped within the call.
        f.c.read(selectedServerIdProvider.ref()).set(QStringLiteral("s1"));
        QCOMPARE(shell->channelPane()->objectName(), QStringLiteral("channelPanePlaceholder"));
        QVERIFY(!shell->findChild<QWidget*>(QStringLiteral("overlay")));
    }

    void theHomeHintReads_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    // The home screen's hint under "Pick a channel" is drawn in a colour that reads against
    // the screen, in either theme, not in the faint colour of outlines.
    void theHomeHintReads()
    {
        QFETCH(bool, light);
        const HalvoColors colors = light ? HalvoColors::light() : HalvoColors::dark();
        test::ThemedWindow window(colors, QSize(640, 400));
        auto* home = window.add(new EmptyChannelView);
        home->setFixedSize(620, 380);
        QVERIFY(window.show());
        const QImage shot = home->grab().toImage();
        // The hint is the lowest line of text: its most contrasting pixel.
        int lowest = -1;
        // Searches upwards from the bottom edge for the first row with a pixel that is not exactly
        // the background. The break leaves the inner loop; the check on lowest ends the outer one.
        for (int y = shot.height() - 1; y >= 0 && lowest < 0; --y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y) != colors.background) {
                    lowest = y;
                    break;
                }
            }
        }
        // Still -1 if the picture is blank, which would leave nothing to measure.
        QVERIFY(lowest > 0);
        double best = 1;
        // Measures 15 rows at the foot of the text: with lowest at 250, rows 236 to 250. A taller
        // band could reach the text above and measure its colour instead of the hint's.
        for (int y = std::max(0, lowest - 14); y <= lowest; ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                best = std::max(best, detail::contrastRatio(shot.pixelColor(x, y), colors.background));
            }
        }
        if (const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR"); !dir.isEmpty()) {
            shot.save(dir + (light ? "/home-hint-light.png" : "/home-hint-dark.png"));
        }
        // Drawn small and smoothed, the strokes rarely reach the pen's own colour: 3 to 1 on the
        // screen's own pixels (the outline colour gave about 1.2 to 1).
        QVERIFY2(best >= 3, qPrintable(QString::number(best)));
    }
};

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
