#include <QSignalSpy>
#include <QTest>

#include <QLineEdit>

#include "app/halvo_app.h"
#include "app/root_window.h"
#include "app/startup_probe.h"
#include "app/window_setup.h"
#include "core/network/realtime_providers.h"
#include "core/router/router.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "core/theme/app_theme.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/system_appearance.h"
#include "core/theme/theme_transition.h"
#include "core/theme/tokens.h"
#include "core/update/update_checker.h"
#include "features/auth/presentation/auth_form.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/session_fixture.h"
#include "features/github/github_navigation.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/github/presentation/pr_review_screen.h"
#include "app/shell_wiring.h"
#include "features/servers/presentation/server_icon.h"
#include "features/servers/presentation/server_list_sidebar.h"
#include "features/servers/selected_server.h"
#include "features/notifications/presentation/notification_toast_overlay.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/connection_banner.h"
#include "shared/widgets/kit_button.h"
#include "tools/devbackend/dev_store.h"
#include "shared/a11y_check.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;

namespace {

dev::DevBackendOptions demoBackend()
{
    dev::DevBackendOptions o = testing::BackendFixture::makeOptions();
    o.demoData = true;
    return o;
}

// The screen the router shows: the shell's page inside the shell, else the root page.
QWidget* shownPage(HalvoApp* app)
{
    Router* r = app->router();
    if (Navigator* shell = r->shellNavigator()) {
        return shell->top();
    }
    return r->navigator()->top();
}

// Records every text the banner comes up with, however briefly it is shown.
struct BannerLog : QObject {
    QStringList shown;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            shown << static_cast<ConnectionBanner*>(o)->text();
        }
        return false;
    }
};

} // namespace

// Start-up as main() does it, on a throwaway preference file.
class HalvoAppTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    std::unique_ptr<PreferenceStore> _store;

    void freshStore()
    {
        PreferenceStore::setInstance(nullptr);
        QFile::remove(_dir.filePath("prefs.json"));
        _store = std::make_unique<PreferenceStore>(_dir.filePath("prefs.json"));
        PreferenceStore::setInstance(_store.get());
    }

private Q_SLOTS:
    void cleanup() { PreferenceStore::setInstance(nullptr); }

    void windowSizeFromStore_data()
    {
        QTest::addColumn<QVariantList>("stored"); // width, height (either may be missing)
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("nothing stored") << QVariantList{} << QSize(1920, 1040) << QSize(1280, 800);
        QTest::newRow("only the width") << QVariantList{1600.0} << QSize(1920, 1040) << QSize(1280, 800);
        QTest::newRow("both") << QVariantList{1600.0, 900.0} << QSize(1920, 1040) << QSize(1600, 900);
        QTest::newRow("saved on a larger monitor") << QVariantList{2400.0, 1300.0} << QSize(1920, 1040) << QSize(1920, 1040);
        QTest::newRow("taller than the screen only") << QVariantList{1600.0, 1300.0} << QSize(1920, 1040) << QSize(1600, 1040);
        QTest::newRow("default on a small screen") << QVariantList{} << QSize(1200, 700) << QSize(1200, 700);
    }
    void windowSizeFromStore()
    {
        QFETCH(QVariantList, stored);
        QFETCH(QSize, screen);
        QFETCH(QSize, expected);
        freshStore();
        if (stored.size() > 0) {
            _store->set("window.width", stored[0].toDouble());
        }
        if (stored.size() > 1) {
            _store->set("window.height", stored[1].toDouble());
        }
        QCOMPARE(fitToScreen(readWindowStartOptions(*_store).size, screen), expected);
    }

    void signedOutStartShowsThemedSignIn_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark (nothing stored)") << QString() << true;
        QTest::newRow("light") << "light" << false;
    }
    void signedOutStartShowsThemedSignIn()
    {
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        freshStore();
        if (!mode.isEmpty()) {
            _store->set("theme_mode", mode);
        }
        SessionFixture f;
        HalvoAppWindow window;
        const WindowStartOptions opts = readWindowStartOptions(*_store);
        prepareWindow(&window, opts);
        showWindow(&window, opts);
        f.c.read(prefsProvider.ref()).load();
        auto* root = new HalvoApp(f.c);
        window.setRoot(root);
        QCOMPARE(window.minimumSize(), QSize(1000, 640));
        QCOMPARE(window.windowTitle(), QStringLiteral("Ostrim"));
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/auth/login"));
        QVERIFY(qobject_cast<LoginScreen*>(shownPage(root)));
        const QColor expected = (dark ? HalvoColors::dark() : HalvoColors::light()).background;
        QTRY_COMPARE(HalvoColorsContext::colors(root).background, expected);
        // The page fades in; the grab is taken once it is fully drawn.
        QTRY_COMPARE(window.grab().toImage().pixelColor(10, 10), expected);
        QTest::qWait(200);
        const QImage shot = window.grab().toImage();
        shot.save(QStringLiteral("%1/app_signin_%2.png").arg(QCoreApplication::applicationDirPath(), dark ? "dark" : "light"));
        window.setRoot(nullptr);
    }

    void storedReducedMotionOverridesPlatform()
    {
        freshStore();
        _store->set("a11y.reduced_motion", true);
        SessionFixture f;
        f.c.read(prefsProvider.ref()).load();
        HalvoAppWindow window;
        window.setRoot(new HalvoApp(f.c));
        QCOMPARE(Motion::of(&window), 0);
        PrefsRef(f.c).setPref(Prefs::reducedMotion, false);
        QTRY_COMPARE(Motion::of(&window), Motion::standardMs);
        window.setRoot(nullptr);
    }

    // A local backend on another port serves all three: REST, realtime and the update feed.
    void developmentBackendServesRestRealtimeAndTheFeed()
    {
        dev::DevBackend backend{testing::BackendFixture::makeOptions()};
        QVERIFY(backend.start());
        qputenv("OSTRIM_DEV_BACKEND", backend.baseUrl().toString().toUtf8());
        state::Container c;
        applyDevelopmentBackend(c);
        qunsetenv("OSTRIM_DEV_BACKEND");
        const Endpoints endpoints = c.read(endpointsProvider.ref()).value();
        QCOMPARE(endpoints.apiBaseUrl, backend.apiBase());
        QCOMPARE(endpoints.websocketUrl, backend.websocketUrl());
        const UpdateCheckResult result = testing::syncWait(c.read(updateCheckerProvider.ref()).check());
        QCOMPARE(result.status, UpdateCheckStatus::upToDate);
        QCOMPARE(backend.count(QStringLiteral("GET"), QStringLiteral("/downloads/appcast.xml")), 1);
    }

    // The restore runs while the first (signed-out) router shows the sign-in form; the
    // signed-in router that follows starts on "/home".
    void startWithStoredTokensLandsOnHome()
    {
        freshStore();
        SessionFixture f;
        f.signIn();
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/users/me"), 1, 0, {}, {}, 200});
        HalvoAppWindow window;
        window.resize(1280, 800);
        window.show();
        auto* root = new HalvoApp(f.c);
        window.setRoot(root);
        QCOMPARE(root->router()->location().path, QStringLiteral("/auth/login"));
        auto* login = qobject_cast<LoginScreen*>(shownPage(root));
        QVERIFY(login);
        QVERIFY(login->submitButton()->isBusy());
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/home"));
        QVERIFY(root->router()->navigator()->isVisible());
        QCOMPARE(root->router()->history().size(), 1);
        window.setRoot(nullptr);
    }

    // The newcomer's path through the real client: sign in with a demo account, open a
    // channel, lose the realtime connection and get it back, sign out.
    void signInBrowseReconnectSignOut_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void signInBrowseReconnectSignOut()
    {
        QFETCH(bool, light);
        installShellViews();
        using namespace std::chrono_literals;
        freshStore();
        if (light) {
            _store->set("theme_mode", QStringLiteral("light"));
        }
        SessionFixture f({}, {}, demoBackend());
        NetworkTimings timings;
        timings.receiveTimeout = 2000ms;
        timings.reconnectBase = 300ms; // long enough for the banner to be seen before the retry
        timings.reconnectCap = 300ms;
        f.c.overrideProvider(networkTimingsProvider.ref(), [timings] {
            return std::make_unique<state::StateHolder<NetworkTimings>>([timings](auto&) { return timings; });
        });
        const dev::DevBackend::Account demo = f.backend.demoAccounts().first();
        f.c.read(prefsProvider.ref()).load();
        HalvoAppWindow window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* root = new HalvoApp(f.c);
        window.setRoot(root);

        QTRY_VERIFY(qobject_cast<LoginScreen*>(shownPage(root)));
        auto* login = qobject_cast<LoginScreen*>(shownPage(root));
        QTest::keyClicks(login->emailField()->edit(), demo.email);
        QTest::keyClicks(login->passwordField()->edit(), demo.password);
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/home"));
        auto* shell = root->findChild<AppShell*>();
        QVERIFY(shell && shell->isVisible());
        QVERIFY(shell->rail()->isVisible());
        auto* rail = qobject_cast<ServerListSidebar*>(shell->rail());
        QVERIFY(rail);
        const auto railNames = [rail] {
            QStringList names;
            for (auto* icon : rail->serverIcons()) {
                names << icon->toolTip();
            }
            return names;
        };
        QTRY_COMPARE(railNames(), (QStringList{QStringLiteral("Ostrim HQ"), QStringLiteral("Night Shift Gaming")}));
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::connected);

        // A text channel of one of the demo user's servers that has messages.
        QString channelId;
        const dev::Store& store = f.backend.store();
        for (auto it = store.messages.begin(); it != store.messages.end() && channelId.isEmpty(); ++it) {
            const QJsonObject channel = store.channels.value(it.value().value(QStringLiteral("channel_id")).toString());
            const QString server = channel.value(QStringLiteral("server_id")).toString();
            if (channel.value(QStringLiteral("type")).toString() == QLatin1String("text") &&
                store.members.value(server).contains(demo.id)) {
                channelId = channel.value(QStringLiteral("id")).toString();
            }
        }
        QVERIFY(!channelId.isEmpty());
        // Its server is chosen in the rail first, as a user would.
        const QJsonObject server = store.servers.value(store.channels.value(channelId).value(QStringLiteral("server_id")).toString());
        for (auto* icon : rail->serverIcons()) {
            if (icon->toolTip() == server.value(QStringLiteral("name")).toString()) {
                QTest::mouseClick(icon, Qt::LeftButton);
            }
        }
        QTRY_COMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::optional<QString>(server.value(QStringLiteral("id")).toString()));
        root->router()->go(QStringLiteral("/channel/") + channelId);
        QCOMPARE(root->router()->location().path, QStringLiteral("/channel/") + channelId);
        QVERIFY(shownPage(root)->isVisible());
        QCOMPARE(root->findChild<AppShell*>(), shell); // the shell stays around its content
        auto* screen = qobject_cast<ChannelScreen*>(shownPage(root));
        QVERIFY(screen);
        QTRY_COMPARE(screen->listState(), QStringLiteral("list"));
        QTRY_COMPARE(screen->body(), ChannelScreen::Body::messages);
        QTRY_VERIFY(screen->serverId().has_value());
        OSTRIM_VERIFY_NAMED(&window);
        QTest::qWait(200);
        window.grab().toImage().save(
            QStringLiteral("%1/app_shell_%2.png").arg(QCoreApplication::applicationDirPath(), light ? "light" : "dark"));

        // The GitHub views move through the application's router to the real screen.
        const QString serverId = f.backend.store().servers.firstKey();
        const GoToLocation& githubGo = f.c.read(githubGoProvider.ref()).value();
        QVERIFY(githubGo);
        githubGo(pullRequestsLocation(serverId));
        QCOMPARE(root->router()->location().path, pullRequestsLocation(serverId));
        auto* pulls = qobject_cast<PrReviewScreen*>(shownPage(root));
        QVERIFY(pulls);
        QCOMPARE(pulls->serverId(), serverId);
        // The notification toasts float over the shell's body.
        auto* toasts = shell->findChild<NotificationToastOverlay*>();
        QVERIFY(toasts);
        f.backend.publish(QStringLiteral("user:") + demo.id, QStringLiteral("friend_request"),
                          {{"from", QJsonObject{{"display_name", "Bo"}}}});
        QTRY_COMPARE(toasts->items().size(), 1);
        QTest::qWait(400);
        window.grab().toImage().save(
            QStringLiteral("%1/app_shell_toast_%2.png").arg(QCoreApplication::applicationDirPath(), light ? "light" : "dark"));

        BannerLog log;
        shell->banner()->installEventFilter(&log);
        QVERIFY(shell->banner()->isHidden());
        f.backend.dropAllSockets();
        QTRY_VERIFY(!log.shown.isEmpty());
        QCOMPARE(log.shown.first(), QStringLiteral("Connection lost \u2014 reconnecting\u2026"));
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::connected);
        QTRY_VERIFY(shell->banner()->isHidden());
        QCOMPARE(f.backend.socketCount(), 1);

        testing::syncWait(f.auth().logout());
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/auth/login"));
        QVERIFY(qobject_cast<LoginScreen*>(shownPage(root)));
        QVERIFY(!f.accessToken());
        QTRY_COMPARE(f.backend.socketCount(), 0);
        window.setRoot(nullptr);
    }

    // In "system" mode the window follows the desktop while it runs, and so does reduced
    // motion while no preference is stored; a change is animated unless motion is reduced.
    void followsTheDesktopWhileRunning()
    {
        freshStore();
        _store->set("theme_mode", "system");
        SystemAppearance desktop{true, false};
        state::Container container;
        container.overrideProvider(systemAppearanceProvider.ref(), [&] {
            return std::make_unique<SystemAppearanceNotifier>([&] { return desktop; });
        });
        container.read(prefsProvider.ref()).load();
        HalvoAppWindow window;
        auto* root = new HalvoApp(container);
        window.setRoot(root);
        auto* transition = root->findChild<ThemeTransition*>();
        QVERIFY(transition);
        auto shown = [root] { return *AppTheme::attachedTo(root); };
        QTRY_VERIFY(shown() == HalvoColors::dark() && !transition->isRunning());
        auto announce = [root](QEvent::Type type) {
            QEvent notice(type);
            QCoreApplication::sendEvent(root, &notice);
            QCoreApplication::processEvents();
        };

        desktop = {false, false};
        announce(QEvent::ThemeChange);
        QVERIFY(transition->isRunning());
        QTRY_VERIFY(shown() == HalvoColors::light());
        QCOMPARE(Motion::of(root), Motion::standardMs);

        desktop = {true, true};
        announce(QEvent::ApplicationPaletteChange);
        QCOMPARE(Motion::of(root), 0);
        QVERIFY(!transition->isRunning());
        QVERIFY(shown() == HalvoColors::dark());

        // A stored preference wins over the desktop's.
        PrefsRef(container).setPref(Prefs::reducedMotion, false);
        QTRY_COMPARE(Motion::of(root), Motion::standardMs);
        desktop = {true, true};
        announce(QEvent::ThemeChange);
        QCOMPARE(Motion::of(root), Motion::standardMs);
        window.setRoot(nullptr);
    }

public:
    HalvoAppTest() { QVERIFY(_dir.isValid()); }
};

QTEST_MAIN(HalvoAppTest)
#include "tst_halvo_app.moc"
