#include <QSignalSpy>
#include <QTest>

#include <optional>

#include "app/halvo_app_shell.h"
#include "app/quit.h"
#include "core/platform/process_exit.h"
#include "core/platform/system_tray.h"
#include "core/platform/window_bounds.h"
#include "core/startup/first_frame.h"
#include "core/update/installer_launcher_io.h"
#include "core/update/update_checker.h"
#include "core/update/update_settings.h"
#include "features/command_palette/window_fixture.h"
#include "features/update/presentation/update_dialog.h"
#include "tools/devbackend/dev_updates.h"

using namespace ostrim;
using namespace std::chrono_literals;
using ostrim::testing::WindowFixture;

namespace {

constexpr qint64 kMinute = 60 * 1000;

class FakeTray : public AppTray {
public:
    explicit FakeTray(bool fails) : _fails(fails) {}
    std::optional<QString> init() override
    {
        if (_fails) {
            return QStringLiteral("no tray here");
        }
        return std::nullopt;
    }
    void destroy() override { destroyed = true; }
    bool destroyed = false;

private:
    bool _fails;
};

struct ShellOptions {
    bool trayFails = false;
    std::chrono::milliseconds updateInterval = std::chrono::hours(1);
    QString offeredVersion;
    // False: the window is shown but the test goes on before its first frame.
    bool waitForWindow = true;
};

// The window shell around the router's navigator in a shown window, with a fake tray, a
// clock of the test's own, the update feed of the local backend and an exit that only
// records its code.
struct ShellFixture : WindowFixture {
    qint64 clock = 1'000'000 * kMinute;
    QPointer<FakeTray> tray;
    int traysMade = 0;
    HalvoAppShell* shell = nullptr;
    std::optional<int> exitCode;

    explicit ShellFixture(ShellOptions o = {})
    {
        if (!o.offeredVersion.isEmpty()) {
            backend.module<dev::UpdatesModule>().setOfferedVersion(o.offeredVersion);
        }
        UpdateSettings feed;
        feed.feedUrl = QUrl(backend.baseUrl().toString() + QStringLiteral("/downloads/appcast.xml"));
        feed.feedTimeout = 5000ms;
        c.overrideProvider(updateSettingsProvider.ref(), [feed] {
            return std::make_unique<state::StateHolder<UpdateSettings>>([feed](auto&) { return feed; });
        });
        setExitFunctionForTests([this](int code) { exitCode = code; });
        AppShellOptions options;
        options.now = [this] { return clock; };
        options.updateInterval = o.updateInterval;
        options.boundsDelay = 5000ms;
        options.makeTray = [this, fails = o.trayFails]() -> std::unique_ptr<AppTray> {
            auto t = std::make_unique<FakeTray>(fails);
            tray = t.get();
            ++traysMade;
            return t;
        };
        shell = new HalvoAppShell(c, window.window.get(), router->navigator(), options);
        if (o.waitForWindow) {
            show(shell);
        } else {
            window.layout->setContentsMargins(0, 0, 0, 0);
            window.layout->addWidget(shell, 1);
            window.window->show();
        }
    }
    ~ShellFixture()
    {
        setExitFunctionForTests({});
        resetQuitForTests();
    }

    QWidget* top() { return window.window.get(); }
    int feedRequests() const
    {
        int n = 0;
        for (const dev::RecordedRequest& r : backend.requests()) {
            n += r.path.endsWith(QLatin1String("/downloads/appcast.xml"));
        }
        return n;
    }
    // Both start-up checks (the first frame, the first focus) have had their answers.
    void settleStartChecks()
    {
        QTRY_VERIFY(feedRequests() >= 1);
        QTRY_VERIFY(!c.read(updateCheckerProvider.ref()).isChecking());
    }
    void focus()
    {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(top(), &activate);
    }
};

} // namespace

class AppShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closeButton_data()
    {
        QTest::addColumn<bool>("trayFails");
        QTest::addColumn<QVariant>("closeToTray"); // invalid: never stored
        QTest::addColumn<QString>("outcome");      // "hide", "quit" or "close"
        QTest::addColumn<bool>("early");           // closed before the first frame
        QTest::newRow("never set: to the tray") << false << QVariant() << "hide" << false;
        QTest::newRow("set: to the tray") << false << QVariant(true) << "hide" << false;
        QTest::newRow("off: quits") << false << QVariant(false) << "quit" << false;
        QTest::newRow("no tray: the window closes") << true << QVariant(false) << "close" << false;
        // The tray is set up after the first frame; a close before it decides all the same.
        QTest::newRow("before the first frame: to the tray") << false << QVariant() << "hide" << true;
        QTest::newRow("before the first frame: off quits") << false << QVariant(false) << "quit" << true;
        QTest::newRow("before the first frame, no tray: closes") << true << QVariant() << "close" << true;
    }
    void closeButton()
    {
        QFETCH(bool, trayFails);
        QFETCH(QVariant, closeToTray);
        QFETCH(QString, outcome);
        QFETCH(bool, early);
        if (trayFails) {
            QTest::ignoreMessage(QtDebugMsg, "[Tray] init failed, close will quit the app: no tray here");
        }
        ShellOptions o;
        o.trayFails = trayFails;
        o.waitForWindow = !early;
        ShellFixture f(o);
        if (early) {
            QVERIFY(!f.tray);
        } else {
            QTRY_VERIFY(f.tray);
            QCOMPARE(f.shell->trayReady(), !trayFails);
        }
        if (closeToTray.isValid()) {
            f.prefsStore.set(QStringLiteral("close_to_tray"), closeToTray.toBool());
        }
        // A size change still waiting for its save when the client quits.
        f.top()->resize(1010, 660);
        QVERIFY(f.shell->boundsSaver()->isPending());

        const bool closed = f.top()->close();
        QCOMPARE(closed, outcome == QLatin1String("close"));
        QCOMPARE(f.top()->isVisible(), false);
        QCOMPARE(f.shell->trayReady(), !trayFails);
        QCOMPARE(f.traysMade, 1);
        QCOMPARE(f.exitCode, outcome == QLatin1String("quit") ? std::optional<int>(0) : std::nullopt);
        if (outcome == QLatin1String("quit")) {
            QVERIFY(f.tray->destroyed);
            QCOMPARE(f.prefsStore.doubleValue(QStringLiteral("window.width")), std::optional<double>(1010));
        }
        if (outcome == QLatin1String("hide")) {
            // The tray brings it back.
            Q_EMIT f.tray->showRequested();
            QVERIFY(f.top()->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(f.top()));
            // Its first frame comes now, and keeps the tray there is.
            f.settleStartChecks();
            QCOMPARE(f.traysMade, 1);
        }
    }

    // Before the first frame is on the window nothing of it is set up: no tray, no update
    // check, the credential store's gate shut. Once the frame is there, all of it.
    void waitsForTheFirstFrame()
    {
        FirstFrameGate& gate = FirstFrameGate::instance();
        gate.hold(std::chrono::hours(1));
        struct Open {
            ~Open() { FirstFrameGate::instance().release(); }
        } open;
        ShellOptions o;
        o.waitForWindow = false;
        ShellFixture f(o);
        QVERIFY(!f.tray);
        QVERIFY(!gate.isOpen());
        QVERIFY(!f.shell->lastUpdateCheck());
        QTRY_VERIFY(f.shell->trayReady());
        QVERIFY(gate.isOpen());
        f.settleStartChecks();
        QCOMPARE(f.traysMade, 1);
    }

    // The tray menu's quit and the update hand-off both end the client with code 0.
    void everyQuitEndsWithCodeZero()
    {
        {
            ShellFixture f;
            QTRY_VERIFY(f.tray); // set up after the first frame
            Q_EMIT f.tray->quitRequested();
            QCOMPARE(f.exitCode, std::optional<int>(0));
            QVERIFY(_quitting());
            // Quitting, the close button closes instead of hiding.
            f.top()->show();
            QVERIFY(f.top()->close());
        }
        ShellFixture g;
        QVERIFY(!_quitting());
        g.c.read(installerHandOffProvider.ref()).value().quit();
        QCOMPARE(g.exitCode, std::optional<int>(0));
    }

    void focusChecksAfterMoreThanHalfAnHour_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("checks");
        QTest::newRow("29 minutes") << 29 << false;
        QTest::newRow("exactly 30 minutes") << 30 << false;
        QTest::newRow("31 minutes") << 31 << true;
    }
    void focusChecksAfterMoreThanHalfAnHour()
    {
        QFETCH(int, minutes);
        QFETCH(bool, checks);
        ShellFixture f;
        f.settleStartChecks();
        const int before = f.feedRequests();
        const qint64 started = *f.shell->lastUpdateCheck();
        f.clock = started + minutes * kMinute;
        f.focus();
        if (checks) {
            QTRY_COMPARE(f.feedRequests(), before + 1);
            QCOMPARE(*f.shell->lastUpdateCheck(), f.clock);
        } else {
            QTest::qWait(100); // a while in which no check may go out
            QCOMPARE(f.feedRequests(), before);
            QCOMPARE(*f.shell->lastUpdateCheck(), started);
        }
    }

    void checksEveryInterval()
    {
        ShellOptions o;
        o.updateInterval = 40ms;
        ShellFixture f(o);
        QTRY_VERIFY(f.feedRequests() >= 3);
    }

    // An offer while the update dialog is open: no second check, no second dialog.
    void offerWhileTheDialogIsOpen()
    {
        ShellOptions o;
        o.offeredVersion = QStringLiteral("1.13.0");
        ShellFixture f(o);
        QTRY_VERIFY(isUpdateDialogOpen());
        f.settleStartChecks();
        const int before = f.feedRequests();
        f.clock += 31 * kMinute;
        f.focus();
        QTest::qWait(100); // a while in which no check may go out
        QCOMPARE(f.feedRequests(), before);
        QCOMPARE(f.router->navigator()->findChildren<detail::UpdateDialog*>().size(), 1);
    }
};

QTEST_MAIN(AppShellTest)
#include "tst_app_shell.moc"
