#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/halvo_app.h"
#include "app/root_window.h"
#include "app/shell_wiring.h"
#include "app/startup_probe.h"
#include "app/window_setup.h"
#include "core/network/realtime_providers.h"
#include "core/platform/url_launcher.h"
#include "core/router/locations.h"
#include "core/router/router.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "core/theme/app_theme.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/system_appearance.h"
#include "core/theme/theme_provider.h"
#include "core/theme/theme_transition.h"
#include "core/theme/tokens.h"
#include "core/update/update_checker.h"
#include "features/auth/presentation/auth_form.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/session_fixture.h"
#include "features/channels/presentation/channel_list_panel.h"
#include "features/channels/presentation/channel_tile.h"
#include "shared/widgets/lazy_list.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/github/github_navigation.h"
#include "features/github/presentation/pr_review_screen.h"
#include "features/messages/message_holders.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/messages/presentation/emoji_picker.h"
#include "features/messages/presentation/message_input.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/notifications/presentation/notification_toast_overlay.h"
#include "features/notifications/presentation/toast_item.h"
#include "features/people/presentation/members_panel.h"
#include "features/servers/presentation/server_icon.h"
#include "tools/devbackend/scale_seed.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "features/servers/selected_server.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/connection_banner.h"
#include "core/a11y_check.h"
#include "core/grab_check.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/overlay_test_support.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/kit_button.h"
#include "tools/devbackend/dev_store.h"
#include "tools/devbackend/dev_messages.h"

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

// Types the account into the sign-in form and submits it, as a user does.
void submitSignIn(HalvoApp* root, const dev::DevBackend::Account& who)
{
    QTRY_VERIFY(qobject_cast<LoginScreen*>(shownPage(root)));
    auto* login = qobject_cast<LoginScreen*>(shownPage(root));
    QTest::keyClicks(login->emailField()->edit(), who.email);
    QTest::keyClicks(login->passwordField()->edit(), who.password);
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
}

// The application started in `window` with the preferences loaded, and `who` signed in
// through the sign-in form: nullptr when the home screen does not come.
HalvoApp* startSignedIn(SessionFixture& f, HalvoAppWindow& window, const dev::DevBackend::Account& who)
{
    f.c.read(prefsProvider.ref()).load();
    window.resize(1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return nullptr;
    }
    auto* root = new HalvoApp(f.c);
    window.setRoot(root);
    submitSignIn(root, who);
    const bool home = QTest::qWaitFor([root] { return root->router()->location().path == QLatin1String("/home"); }, 10000);
    return home ? root : nullptr;
}

class RecordingLauncher : public UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};

// Where a change of screen or a closed dialog leaves the focus: on a named control, never on a
// pane's edge or nowhere.
bool focusOnNamedControl()
{
    QWidget* w = QApplication::focusWidget();
    QAccessibleInterface* iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface && !iface->text(QAccessible::Name).trimmed().isEmpty() && !w->property("ostrimNoLandingFocus").toBool();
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
        // The first router is already the session's: no page of a router without routes is
        // built (and thrown away) before the sign-in screen.
        const QWidgetList made = QApplication::allWidgets();
        QVERIFY(std::none_of(made.begin(), made.end(),
                             [](const QWidget* w) { return w->objectName() == QLatin1String("notFoundPage"); }));
        window.setRoot(root);
        QCOMPARE(window.minimumSize(), QSize(1000, 640));
        QCOMPARE(window.windowTitle(), QStringLiteral("Ostrim"));
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/auth/login"));
        QVERIFY(qobject_cast<LoginScreen*>(shownPage(root)));
        const QColor expected = (dark ? HalvoColors::dark() : HalvoColors::light()).background;
        QTRY_COMPARE(HalvoColorsContext::colors(root).background, expected);
        // The page fades in; the grab is taken once it is drawn.
        QTRY_COMPARE(window.grab().toImage().pixelColor(10, 10), expected);
        const auto drawn = [&window] {
            const QImage shot = window.grab().toImage();
            return test::blankness(shot, shot.rect()).isEmpty();
        };
        QTRY_VERIFY(drawn());
        OSTRIM_VERIFY_GRAB(test::grabView(&window, QStringLiteral("app_signin_%1.png").arg(dark ? "dark" : "light")));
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
    // A server chosen far down the rail of hundreds is shown chosen where it was clicked: the
    // rail keeps where it was scrolled to, and the tile stays under the pointer.
    void aServerChosenFarDownStaysWhereItWasClicked()
    {
        installShellViews();
        freshStore();
        SessionFixture f({}, {}, demoBackend());
        const dev::DevBackend::Account demo = f.backend.demoAccounts().first();
        dev::seedScale(f.backend, demo.id, {.servers = 300});
        HalvoAppWindow window;
        HalvoApp* root = startSignedIn(f, window, demo);
        QVERIFY(root);
        auto* shell = root->findChild<AppShell*>();
        auto* rail = qobject_cast<ServerListSidebar*>(shell->rail());
        QVERIFY(rail);
        QTRY_VERIFY(rail->serverList()->count() > 300);
        QWidget* view = rail->serverList()->viewport();
        QScrollBar* bar = rail->serverList()->verticalScrollBar();
        for (int notch = 0; notch < 2000 && (bar->value() < bar->maximum() || bar->maximum() == 0); ++notch) {
            const QPointF at(view->width() / 2.0, view->height() / 2.0);
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view, &wheel);
        }
        // The tile in the middle of the rail's view.
        detail::ServerIcon* tile = nullptr;
        for (auto* icon : rail->serverIcons()) {
            if (icon->geometry().contains(QPoint(icon->width() / 2, view->height() / 2))) {
                tile = icon;
            }
        }
        QVERIFY(tile);
        const QString name = tile->tooltipText();
        const QPoint clickedAt = tile->mapTo(&window, QPoint(0, 0));
        QTest::mouseClick(tile, Qt::LeftButton);
        QTRY_VERIFY(f.c.read(selectedServerIdProvider.ref()).value().has_value());
        const auto chosenTile = [&]() -> detail::ServerIcon* {
            auto* now = qobject_cast<ServerListSidebar*>(shell->rail());
            for (auto* icon : now ? now->serverIcons() : QList<detail::ServerIcon*>{}) {
                if (icon->tooltipText() == name && icon->isSelected()) {
                    return icon;
                }
            }
            return nullptr;
        };
        QTRY_VERIFY(chosenTile() && chosenTile()->isVisible());
        QCOMPARE(chosenTile()->mapTo(&window, QPoint(0, 0)), clickedAt);
    }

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
        HalvoAppWindow window;
        HalvoApp* root = startSignedIn(f, window, demo);
        QVERIFY(root);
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
        OSTRIM_VERIFY_GRAB(test::grabView(&window, QStringLiteral("app_shell_%1.png").arg(light ? "light" : "dark")));

        // The GitHub views move through the application's router to the real screen.
        const QString serverId = f.backend.store().servers.firstKey();
        const GoToLocation& githubGo = f.c.read(githubGoProvider.ref()).value();
        QVERIFY(githubGo);
        const std::optional<QString> location = pullRequestsLocation(serverId);
        QVERIFY(location);
        githubGo(*location);
        QCOMPARE(root->router()->location().path, *location);
        auto* pulls = qobject_cast<PrReviewScreen*>(shownPage(root));
        QVERIFY(pulls);
        QCOMPARE(pulls->serverId(), serverId);
        QTRY_VERIFY(pulls->isVisible());
        OSTRIM_VERIFY_NAMED(&window);
        // The notification toasts float over the shell's body.
        auto* toasts = shell->findChild<NotificationToastOverlay*>();
        QVERIFY(toasts);
        f.backend.publish(QStringLiteral("user:") + demo.id, QStringLiteral("friend_request"),
                          {{"from", QJsonObject{{"display_name", "Bo"}}}});
        QTRY_COMPARE(toasts->items().size(), 1);
        QTRY_VERIFY(toasts->items().first()->opacity() == 1.0 && toasts->items().first()->slideOffset() == 0.0);
        OSTRIM_VERIFY_GRAB(
            test::grabView(toasts->items().first(), QStringLiteral("app_shell_toast_%1.png").arg(light ? "light" : "dark"), &window));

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

    // Settings' theme row with a channel open: what the channel shows takes the new theme's
    // colours, its message bodies (text, code) included, without opening another channel.
    void aThemeChangeRedrawsTheOpenChannel()
    {
        installShellViews();
        freshStore();
        SessionFixture f({}, {}, demoBackend());
        const dev::DevBackend::Account demo = f.backend.demoAccounts().first();
        HalvoAppWindow window;
        HalvoApp* root = startSignedIn(f, window, demo);
        QVERIFY(root);

        const dev::Store& store = f.backend.store();
        QString channelId;
        for (auto it = store.channels.begin(); it != store.channels.end() && channelId.isEmpty(); ++it) {
            if (it.value().value("type").toString() == QLatin1String("text")
                && store.members.value(it.value().value("server_id").toString()).contains(demo.id)) {
                channelId = it.key();
            }
        }
        QVERIFY(!channelId.isEmpty());
        f.backend.module<dev::MessagesModule>().addMessage(channelId, demo.id,
                                                           QStringLiteral("Some `code` here\n\n```\nint x = 1;\n```"));
        f.c.read(selectedServerIdProvider.ref()).set(store.channels.value(channelId).value("server_id").toString());
        root->router()->go(QStringLiteral("/channel/") + channelId);
        auto* screen = qobject_cast<ChannelScreen*>(shownPage(root));
        QVERIFY(screen);
        QTRY_COMPARE(screen->listState(), QStringLiteral("list"));
        MessageListView* list = screen->list();
        QTRY_VERIFY(list->rowLayout(0) && list->rowLayout(0)->body());
        QCOMPARE(list->rowLayout(0)->body()->style().text, HalvoColors::dark().textPrimary);

        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            const HalvoColors& colors = mode == ThemeMode::light ? HalvoColors::light() : HalvoColors::dark();
            f.c.read(themeModeProvider.ref()).setThemeMode(mode);
            QTRY_VERIFY(HalvoColorsContext::colors(list) == colors);
            // Every body laid out now is in the new colours.
            const auto inNewColours = [&] {
                    const auto [first, last] = list->visibleRows();
                    bool any = false;
                    for (int i = first; i <= last; ++i) {
                        const auto* row = list->rowLayout(i);
                        if (!row || !row->body()) {
                            continue;
                        }
                        any = true;
                        const auto& style = row->body()->style();
                        if (style.text != colors.textPrimary || style.codeBackground != colors.surfaceHigh) {
                            return false;
                        }
                    }
                    return any;
                };
            QTRY_VERIFY2(inNewColours(), mode == ThemeMode::light ? "light" : "dark");
            OSTRIM_VERIFY_GRAB(
                test::grabView(&window, QStringLiteral("theme_change_%1.png").arg(mode == ThemeMode::light ? "light" : "dark")));
        }
        window.setRoot(nullptr);
    }

    // One account signs out and another signs in within the same run: the second starts at
    // the direct-message home, sees none of the toasts raised for the first and asks
    // nothing about the first one's server.
    void theNextAccountStartsAfresh()
    {
        installShellViews();
        freshStore();
        SessionFixture f({}, {}, demoBackend());
        const dev::DevBackend::Account demo = f.backend.demoAccounts().first();
        const dev::DevBackend::Account newcomer =
            f.backend.createUser(QStringLiteral("nia@example.com"), QStringLiteral("nia"), QStringLiteral("correct horse"),
                                 QStringLiteral("Nia"));
        f.c.read(prefsProvider.ref()).load();
        HalvoAppWindow window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* root = new HalvoApp(f.c);
        window.setRoot(root);
        const auto signInAs = [&](const dev::DevBackend::Account& who) {
            submitSignIn(root, who);
            QTRY_COMPARE(root->router()->location().path, QStringLiteral("/home"));
            QTRY_VERIFY(root->findChild<AppShell*>());
        };

        signInAs(demo);
        auto* rail = qobject_cast<ServerListSidebar*>(root->findChild<AppShell*>()->rail());
        QVERIFY(rail);
        QTRY_VERIFY(!rail->serverIcons().isEmpty());
        QTest::mouseClick(rail->serverIcons().first(), Qt::LeftButton);
        QTRY_VERIFY(f.c.read(selectedServerIdProvider.ref()).value().has_value());
        const QString serverId = *f.c.read(selectedServerIdProvider.ref()).value();
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("user:") + demo.id));
        f.backend.publish(QStringLiteral("user:") + demo.id, QStringLiteral("friend_request"),
                          {{"from", QJsonObject{{"display_name", "Bo"}}}});
        QTRY_COMPARE(root->findChild<AppShell*>()->findChild<NotificationToastOverlay*>()->items().size(), 1);

        testing::syncWait(f.auth().logout());
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/auth/login"));
        f.backend.clearRequests();
        signInAs(newcomer);
        auto* shell = root->findChild<AppShell*>();
        QTRY_VERIFY(f.c.read(connectionStateProvider.ref()).value() == ConnectionState::connected);
        QTRY_VERIFY(f.backend.count(QStringLiteral("GET"), QStringLiteral("/servers")) > 0 && f.allAnswered());
        QTest::qWait(100); // what the shown screens ask for on their first turns
        QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::nullopt);
        QVERIFY(shell->findChild<NotificationToastOverlay*>()->items().isEmpty());
        QStringList strays;
        for (const dev::RecordedRequest& request : f.backend.requests()) {
            if (request.path.contains(serverId) || request.status >= 400) {
                strays << request.method + QLatin1Char(' ') + request.path + QLatin1Char(' ') + QString::number(request.status);
            }
        }
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QStringLiteral(", "))));
        OSTRIM_VERIFY_GRAB(test::grabView(&window, QStringLiteral("app_next_account.png")));
        window.setRoot(nullptr);
    }

    // The same path with the keyboard alone: sign in, pick a server, open a channel, send a
    // message, reply to it, react to it, open the settings, flip a switch, go back, and jump
    // to a channel with the palette. Every step is grabbed to a PNG to look at its focus mark.
    void keyboardOnlyWalk_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void keyboardOnlyWalk()
    {
        QFETCH(bool, light);
        using ostrim::test::press;
        namespace test = ostrim::test;
        installShellViews();
        freshStore();
        if (light) {
            _store->set("theme_mode", QStringLiteral("light"));
        }
        SessionFixture f({}, {}, demoBackend());
        const dev::DevBackend::Account demo = f.backend.demoAccounts().first();
        f.c.read(prefsProvider.ref()).load();
        HalvoAppWindow window;
        window.resize(1280, 800);
        auto* root = new HalvoApp(f.c);
        window.setRoot(root);
        // Shown with its screen in it, as a user meets it: the window hands the focus on.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString shots = QStringLiteral("walk_%1_").arg(light ? "light" : "dark");
        // Each step grabbed, and checked for controls a screen reader cannot name or the
        // keyboard cannot reach.
        auto grab = [&](const QString& step) {
            QTest::qWait(150); // the hover and fade tweens settle
            OSTRIM_VERIFY_GRAB(test::grabView(&window, shots + step + QStringLiteral(".png")));
            OSTRIM_VERIFY_NAMED(&window);
        };
        // Tab (or Shift+Tab) until the focus is on what `wanted` accepts, as a user would.
        auto tabTo = [](const std::function<bool(QWidget*)>& wanted, bool back = false) {
            for (int i = 0; i < 120 && !wanted(QApplication::focusWidget()); ++i) {
                press(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            }
            return wanted(QApplication::focusWidget());
        };
        // In the menu that is open, Down until the entry with this label is current (the
        // first is current as it opens from the keyboard), then Return.
        auto chooseInMenu = [](const QString& label) {
            if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; })) {
                return false;
            }
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu->activeAction() || menu->activeAction() != menu->actions().first()) {
                return false;
            }
            for (int i = 0; i < 10 && menu->activeAction() && menu->activeAction()->text() != label; ++i) {
                press(Qt::Key_Down);
            }
            if (!menu->activeAction() || menu->activeAction()->text() != label) {
                return false;
            }
            press(Qt::Key_Return);
            return true;
        };
        // From the current row, Right until the part of it with this name is current.
        auto walkRowTo = [](MessageListView* list, const QString& name) {
            press(Qt::Key_Escape);
            for (int i = 0; i < 8; ++i) {
                const std::vector<detail::RowItem> items = list->currentItems();
                if (list->currentItem() >= 0 && list->currentItem() < int(items.size())
                    && items.at(size_t(list->currentItem())).name == name) {
                    return true;
                }
                press(Qt::Key_Right);
            }
            return false;
        };
        auto launcher = std::make_shared<RecordingLauncher>();
        f.c.read(urlLauncherProvider.ref()).set(launcher);

        // Sign in.
        QTRY_VERIFY(qobject_cast<LoginScreen*>(shownPage(root)));
        auto* login = qobject_cast<LoginScreen*>(shownPage(root));
        QVERIFY(tabTo([login](QWidget* w) { return w == login->emailField()->edit(); }));
        QTest::keyClicks(QApplication::focusWidget(), demo.email);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), login->passwordField()->edit());
        // A refused attempt first: its toast is still there as the form goes.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("not the password"));
        press(Qt::Key_Return);
        QTRY_VERIFY(test::toastTexts(root).contains(QStringLiteral("Invalid email or password.")));
        QTRY_COMPARE(QApplication::focusWidget(), login->passwordField()->edit());
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
        QTest::keyClicks(QApplication::focusWidget(), demo.password);
        grab(QStringLiteral("1_signin"));
        press(Qt::Key_Return);
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/home"));
        auto* shell = root->findChild<AppShell*>();
        QVERIFY(shell);
        auto* rail = qobject_cast<ServerListSidebar*>(shell->rail());
        QTRY_COMPARE(rail->serverIcons().size(), 2);
        // Tiles that arrive with the list are shown a moment later, as the layout gets to them.
        QTRY_VERIFY(rail->serverIcons().first()->isVisible() && rail->serverIcons().last()->isVisible());
        // The new screen has the focus on its first control, not on a pane's edge nor on the
        // refused attempt's toast, and shows it with the ring, as the keyboard that signed in
        // goes on from there.
        QTRY_VERIFY(focusOnNamedControl());
        QVERIFY(shell->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(KeyboardList::showsFocusMark(QApplication::focusWidget()));
        grab(QStringLiteral("2_signed_in"));

        // A text channel with messages on one of the demo user's servers.
        QString channelId;
        const dev::Store& store = f.backend.store();
        for (auto it = store.messages.begin(); it != store.messages.end() && channelId.isEmpty(); ++it) {
            const QJsonObject channel = store.channels.value(it.value().value(QStringLiteral("channel_id")).toString());
            const QString server = channel.value(QStringLiteral("server_id")).toString();
            if (channel.value(QStringLiteral("type")).toString() == QLatin1String("text")
                && store.members.value(server).contains(demo.id)) {
                channelId = channel.value(QStringLiteral("id")).toString();
            }
        }
        QVERIFY(!channelId.isEmpty());
        const QJsonObject server = store.servers.value(store.channels.value(channelId).value(QStringLiteral("server_id")).toString());

        // Pick the server: Tab lands on the rail at the chosen entry, the arrows walk it.
        QVERIFY(tabTo([rail](QWidget* w) { return qobject_cast<detail::ServerIcon*>(w) && rail->isAncestorOf(w); }));
        QCOMPARE(QApplication::focusWidget(), rail->directMessagesButton());
        for (int i = 0; i < 5 && QApplication::focusWidget()->accessibleName() != server.value("name").toString(); ++i) {
            press(Qt::Key_Down);
        }
        QCOMPARE(QApplication::focusWidget()->accessibleName(), server.value(QStringLiteral("name")).toString());
        grab(QStringLiteral("2_rail"));
        press(Qt::Key_Return);
        QTRY_COMPARE(f.c.read(selectedServerIdProvider.ref()).value(),
                     std::optional<QString>(server.value(QStringLiteral("id")).toString()));

        // Open the channel from the channel list.
        QTRY_VERIFY(shell->findChild<detail::ChannelTile*>());
        auto* pane = shell->findChild<ChannelListPanel*>();
        QVERIFY(tabTo([pane](QWidget* w) { return w && pane->list()->isAncestorOf(w); }));
        for (int i = 0; i < 60; ++i) {
            auto* tile = qobject_cast<detail::ChannelTile*>(QApplication::focusWidget());
            if (tile && tile->channel().id == channelId) {
                break;
            }
            press(Qt::Key_Down);
        }
        auto* tile = qobject_cast<detail::ChannelTile*>(QApplication::focusWidget());
        QVERIFY(tile && tile->channel().id == channelId);
        grab(QStringLiteral("3_channels"));
        press(Qt::Key_Return);
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/channel/") + channelId);
        auto* screen = qobject_cast<ChannelScreen*>(shownPage(root));
        QVERIFY(screen);
        QTRY_COMPARE(screen->listState(), QStringLiteral("list"));
        MessageListView* list = screen->list();

        // Send a message.
        QWidget* field = screen->composer()->field();
        QVERIFY(tabTo([field](QWidget* w) { return w == field; }));
        const QString text = QStringLiteral("Sent with the keyboard");
        QTest::keyClicks(field, text);
        grab(QStringLiteral("4_compose"));
        press(Qt::Key_Return);
        QTRY_VERIFY(!list->messages().isEmpty() && list->messages().first().content == text
                    && !list->messages().first().isSending);
        const QString sentId = list->messages().first().id;

        // F6 and Shift+F6 go from region to region in the order they are seen, round the end:
        // the rail, the channels, the messages, the composer, the members.
        {
            auto regionOf = [&]() -> QString {
                QWidget* w = QApplication::focusWidget();
                if (!w) {
                    return {};
                }
                // The shell may have built its rail and pane afresh since they were looked up.
                if (shell->rail() && shell->rail()->isAncestorOf(w)) {
                    return QStringLiteral("rail");
                }
                if (auto* channels = shell->findChild<ChannelListPanel*>(); channels && channels->isAncestorOf(w)) {
                    return QStringLiteral("channels");
                }
                if (w == list) {
                    return QStringLiteral("messages");
                }
                if (screen->composer()->isAncestorOf(w)) {
                    return QStringLiteral("composer");
                }
                if (auto* members = shell->findChild<MembersPanel*>(); members && members->isAncestorOf(w)) {
                    return QStringLiteral("members");
                }
                return QString::fromLatin1(w->metaObject()->className());
            };
            QCOMPARE(regionOf(), QStringLiteral("composer"));
            QStringList forward;
            for (int i = 0; i < 5; ++i) {
                press(Qt::Key_F6);
                forward << regionOf();
            }
            QCOMPARE(forward, (QStringList{"members", "rail", "channels", "messages", "composer"}));
            press(Qt::Key_F6, Qt::ShiftModifier);
            QCOMPARE(regionOf(), QStringLiteral("messages"));
            press(Qt::Key_F6);
            QCOMPARE(regionOf(), QStringLiteral("composer"));
            // The composer is entered at its field, not at the button before it.
            QCOMPARE(QApplication::focusWidget(), field);
        }

        // Reply to it: back to the list, End to the newest row, and its menu.
        QVERIFY(tabTo([list](QWidget* w) { return w == list; }, true));
        press(Qt::Key_End);
        QCOMPARE(list->currentId(), sentId);
        grab(QStringLiteral("5_row"));
        press(Qt::Key_Menu);
        QTRY_VERIFY(QApplication::activePopupWidget());
        grab(QStringLiteral("5_menu"));
        QVERIFY(chooseInMenu(QStringLiteral("Reply")));
        auto& replying = f.c.read(replyingToProvider(channelId));
        QTRY_VERIFY(replying.value() && replying.value()->id == sentId);
        QVERIFY(tabTo([field](QWidget* w) { return w == field; }));
        QTest::keyClicks(field, QStringLiteral("And a reply"));
        press(Qt::Key_Return);
        QTRY_VERIFY(list->messages().first().content == QStringLiteral("And a reply")
                    && list->messages().first().replyToId == std::optional<QString>(sentId));
        grab(QStringLiteral("5_reply"));

        // React to it: the list, Up to the message, its menu, the picker, a name and Return.
        QVERIFY(tabTo([list](QWidget* w) { return w == list; }, true));
        for (int i = 0; i < 5 && list->currentId() != sentId; ++i) {
            press(Qt::Key_Up);
        }
        QCOMPARE(list->currentId(), sentId);
        press(Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(chooseInMenu(QStringLiteral("Add reaction")));
        QTRY_VERIFY(root->findChild<EmojiPicker*>());
        auto* picker = root->findChild<EmojiPicker*>();
        // A reader meets it as a dialog, in the application's frame.
        QCOMPARE(test::accessible(picker)->role(), QAccessible::Dialog);
        QCOMPARE(test::accessible(&window)->role(), QAccessible::Window);
        // The offscreen platform leaves no window active once a menu has closed; a desktop
        // gives the activation back to the main window, as this does.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // It opens in its search, so the letters typed next go there, and Down goes on to the
        // emoji found.
        QTRY_COMPARE(QApplication::focusWidget(), picker->searchField());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("thumbs up"));
        QCOMPARE(picker->searchField()->text(), QStringLiteral("thumbs up"));
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), picker->grid());
        QCOMPARE(picker->grid()->currentRow(), 0);
        grab(QStringLiteral("6_picker"));
        // Closing the dialog hands the focus straight back to the list that opened it.
        // Each focus on the way, told apart as it happens (what it passed through may go).
        QStringList strayFocus;
        const QPointer<EmojiPicker> shownPicker(picker);
        const QMetaObject::Connection watchFocus =
            connect(qApp, &QApplication::focusChanged, this, [&strayFocus, shownPicker, list](QWidget*, QWidget* now) {
                if (now != list && !(now && shownPicker && shownPicker->isAncestorOf(now))) {
                    strayFocus << (now ? QString::fromLatin1(now->metaObject()->className()) : QStringLiteral("nothing"));
                }
            });
        press(Qt::Key_Return);
        const auto reacted = [list, sentId] {
            const int i = list->indexOf(sentId);
            return i >= 0 && !list->messages().at(i).reactions.isEmpty();
        };
        QTRY_VERIFY(reacted());
        QTRY_COMPARE(QApplication::focusWidget(), list);
        disconnect(watchFocus);
        QVERIFY2(strayFocus.isEmpty(), qPrintable(strayFocus.join(QStringLiteral(", "))));
        grab(QStringLiteral("6_reaction"));

        // The reaction chip is reached from the row, and Return takes the reaction back.
        QCOMPARE(list->currentId(), sentId);
        QVERIFY(walkRowTo(list, list->messages().at(list->indexOf(sentId)).reactions.first().emoji + QStringLiteral(", 1, reacted")));
        grab(QStringLiteral("6_chip"));
        press(Qt::Key_Return);
        QTRY_VERIFY(!reacted());

        // The author's name opens the user's menu, on its first entry.
        QVERIFY(walkRowTo(list, demo.displayName));
        press(Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QVERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget())->activeAction());
        grab(QStringLiteral("6_author"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // A link in a message opens from the keyboard.
        QVERIFY(tabTo([field](QWidget* w) { return w == field; }));
        QTest::keyClicks(field, QStringLiteral("Read [the guide](https://example.com/guide)"));
        press(Qt::Key_Return);
        QTRY_VERIFY(list->messages().first().content.contains(QLatin1String("the guide")) && !list->messages().first().isSending);
        QVERIFY(tabTo([list](QWidget* w) { return w == list; }, true));
        press(Qt::Key_End);
        QVERIFY(walkRowTo(list, QStringLiteral("the guide")));
        press(Qt::Key_Return);
        QCOMPARE(launcher->opened, QStringList{QStringLiteral("https://example.com/guide")});

        // A send that fails is retried from the keyboard.
        dev::Injection refuse;
        refuse.method = QStringLiteral("POST");
        refuse.pathContains = QStringLiteral("/messages");
        f.backend.inject(refuse);
        QVERIFY(tabTo([field](QWidget* w) { return w == field; }));
        QTest::keyClicks(field, QStringLiteral("Once more"));
        press(Qt::Key_Return);
        QTRY_VERIFY(list->messages().first().isFailed);
        f.backend.clearInjections();
        QVERIFY(tabTo([list](QWidget* w) { return w == list; }, true));
        press(Qt::Key_End);
        QVERIFY(walkRowTo(list, QStringLiteral("Retry")));
        grab(QStringLiteral("6_retry"));
        press(Qt::Key_Return);
        QTRY_VERIFY(list->messages().first().content == QStringLiteral("Once more") && !list->messages().first().isFailed
                    && !list->messages().first().isSending);

        // Deleting the newest message leaves the row that takes its place current.
        press(Qt::Key_Escape);
        press(Qt::Key_End);
        const QString doomed = list->currentId();
        press(Qt::Key_Menu);
        QVERIFY(chooseInMenu(QStringLiteral("Delete message")));
        QTRY_VERIFY(list->indexOf(doomed) < 0);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentRow(), 0);
        press(Qt::Key_Up);
        QCOMPARE(list->currentRow(), 1);
        grab(QStringLiteral("6_deleted"));

        // The settings: Tab to the section list, the arrows to "Appearance", Return opens it,
        // Tab to its first switch, Space flips it; then back.
        press(Qt::Key_Comma, Qt::ControlModifier);
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/settings"));
        const auto section = [](QWidget* w) { return w && w->objectName().startsWith(QLatin1String("nav:")); };
        QVERIFY(tabTo(section));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("nav:My Account"));
        for (int i = 0; i < 5 && QApplication::focusWidget()->objectName() != QLatin1String("nav:Appearance"); ++i) {
            press(Qt::Key_Down);
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("nav:Appearance"));
        grab(QStringLiteral("7_settings"));
        press(Qt::Key_Return);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("nav:Appearance")
                    && test::accessible(QApplication::focusWidget())->state().selected);
        QVERIFY(tabTo([](QWidget* w) { return qobject_cast<DesktopToggle*>(w) && w->isVisible(); }));
        auto* toggle = qobject_cast<DesktopToggle*>(QApplication::focusWidget());
        const QString toggleName = test::accessible(toggle)->text(QAccessible::Name);
        QVERIFY(!toggleName.isEmpty());
        const bool wasOn = toggle->value();
        // The switch stores its preference (the page may build the control anew with it).
        const auto storedBefore = _store->all();
        press(Qt::Key_Space);
        QTRY_VERIFY(_store->all() != storedBefore);
        // The focus stays on the switch, now showing the other state.
        QTRY_VERIFY(qobject_cast<DesktopToggle*>(QApplication::focusWidget())
                    && test::accessible(QApplication::focusWidget())->text(QAccessible::Name) == toggleName
                    && qobject_cast<DesktopToggle*>(QApplication::focusWidget())->value() != wasOn);
        grab(QStringLiteral("8_switch"));
        press(Qt::Key_Escape);
        QTRY_COMPARE(root->router()->location().path, QStringLiteral("/channel/") + channelId);
        // Back on the screen it came from, with the focus on a named control of it.
        QTRY_VERIFY(focusOnNamedControl() && shownPage(root)->window()->isAncestorOf(QApplication::focusWidget()));
        grab(QStringLiteral("9_back"));


        // A jump with the palette lands in the composer of the channel it opens.
        QVERIFY(tabTo([](QWidget* w) { return qobject_cast<MessageListView*>(w) != nullptr; }));
        press(Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(root->findChild<detail::CommandPalette*>());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("general"));
        press(Qt::Key_Return);
        QTRY_VERIFY(!root->findChild<detail::CommandPalette*>() || !root->findChild<detail::CommandPalette*>()->isVisible());
        QTRY_VERIFY(qobject_cast<detail::ComposerField*>(QApplication::focusWidget()));
        QVERIFY(shownPage(root)->isAncestorOf(QApplication::focusWidget()));
        grab(QStringLiteral("10_palette"));
        // "Direct Messages" from the rail: the rail and the pane are built anew, and the focus
        // stays on the entry that was pressed.
        QVERIFY(tabTo([shell](QWidget* w) { return qobject_cast<detail::ServerIcon*>(w) && shell->rail()->isAncestorOf(w); }));
        for (int i = 0; i < 5 && QApplication::focusWidget() != qobject_cast<ServerListSidebar*>(shell->rail())->directMessagesButton(); ++i) {
            press(Qt::Key_Up);
        }
        QCOMPARE(QApplication::focusWidget(), qobject_cast<ServerListSidebar*>(shell->rail())->directMessagesButton());
        press(Qt::Key_Return);
        QTRY_VERIFY(!f.c.read(selectedServerIdProvider.ref()).value().has_value());
        QTRY_VERIFY(qobject_cast<ServerListSidebar*>(shell->rail())
                    && QApplication::focusWidget() == qobject_cast<ServerListSidebar*>(shell->rail())->directMessagesButton());
        grab(QStringLiteral("11_dms"));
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
