// The game-room sections of the gallery over the demo session, each in a window of its own
// in both themes, and the wide room and the dialogs' states beside them, grabbed to PNG
// files beside the test binary (game-<name>-dark.png, -light.png).
#include <QPainter>
#include <algorithm>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/halvo_colors.h"
#include "core/platform/url_launcher.h"
#include "core/theme/app_theme.h"
#include "features/game_room/presentation/game_room_view.h"
#include "features/game_room/presentation/game_skeletons.h"
#include "features/game_room/presentation/gsi_setup_dialog.h"
#include "features/game_room/presentation/player_detail.h"
#include "features/game_room/presentation/roster_view.h"
#include "features/steam/presentation/steam_connect_screen.h"
#include "gallery_grab.h"
#include "gallery_section.h"
#include "servers_demo.h"
#include "shared/widgets/app_dialog.h"
#include "tools/devbackend/demo_seed.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_steam.h"
#include "core/a11y_check.h"
#include "core/grab_check.h"

using namespace ostrim;
using namespace ostrim::gallery;

namespace {

// A browser that opens (or fails to open) whatever it is given, and shows nothing.
class FixedBrowser : public UrlLauncher {
public:
    explicit FixedBrowser(bool opens) : _opens(opens) {}
    bool launch(const QUrl&) override { return _opens; }

private:
    bool _opens;
};

// A window in its theme's page colour, as the views sit on it in the application.
class Page : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), HalvoColorsContext::colors(this).background); }
};

struct Window {
    Page window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QWidget* content;

    Window(bool light, QWidget* shown, QSize size = {}) : content(shown)
    {
        AppTheme::attach(&window, light ? HalvoColors::light() : HalvoColors::dark());
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
        window.resize(size.isValid() ? size : layout->sizeHint());
        window.show();
    }
    // The whole window; why it is no picture of the content, or an empty string.
    QString save(const QString& name, bool light)
    {
        return test::grabView(content, QStringLiteral("game-%1-%2.png").arg(name, light ? "light" : "dark"), &window);
    }
};

// Until every room in the window shows its roster or detail (a skeleton shown on its own, as
// a state to look at, stays) and the pictures are in.
bool settle(QWidget* root)
{
    QList<GameRoomView*> rooms = root->findChildren<GameRoomView*>();
    if (auto* room = qobject_cast<GameRoomView*>(root)) {
        rooms << room;
    }
    const bool shown = QTest::qWaitFor(
        [&rooms] {
            return std::all_of(rooms.cbegin(), rooms.cend(), [](const GameRoomView* room) {
                return room->findChildren<RosterSkeleton*>().isEmpty() && room->findChildren<DetailSkeleton*>().isEmpty();
            });
        },
        10000);
    return shown && test::picturesIn();
}

QString user(const char* name) { return dev::demoId(QStringLiteral("user:") + QLatin1String(name)); }

} // namespace

class GameGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QTRY_VERIFY_WITH_TIMEOUT(ServersDemo::instance().ready(), 15000); }

    void grabEverySection()
    {
        for (const GallerySection& s : gameSections()) {
            for (bool light : {false, true}) {
                Window w(light, s.build());
                QVERIFY(QTest::qWaitForWindowExposed(&w.window));
                QVERIFY2(settle(&w.window), qPrintable(s.title));
                w.window.resize(w.layout->sizeHint());
                QTRY_COMPARE(w.window.size(), w.layout->sizeHint());
                OSTRIM_VERIFY_NAMED(&w.window);
                OSTRIM_VERIFY_GRAB(w.save(s.title.toLower().replace(' ', '-'), light));
            }
        }
    }

    void grabWideRoom()
    {
        ServersDemo& demo = ServersDemo::instance();
        for (bool light : {false, true}) {
            auto* view = new GameRoomView(*demo.container, demo.serverId("night"), demo.channelId("cs2"));
            Window w(light, view, QSize(1232, 900));
            QVERIFY(QTest::qWaitForWindowExposed(&w.window));
            view->_select(user("erin"));
            QVERIFY(settle(&w.window));
            QVERIFY(view->isWide());
            OSTRIM_VERIFY_NAMED(&w.window);
            OSTRIM_VERIFY_GRAB(w.save("wide-room", light));
        }
    }

    // The detail of each kind of player, narrow, for the gaps in their statistics.
    void grabEveryPlayer()
    {
        ServersDemo& demo = ServersDemo::instance();
        for (const char* name : {"dave", "farid", "greta", "hugo", "ines", "kim"}) {
            for (bool light : {false, true}) {
                auto* view = new GameRoomView(*demo.container, demo.serverId("night"), demo.channelId("cs2"));
                Window w(light, view, QSize(700, 1400));
                QVERIFY(QTest::qWaitForWindowExposed(&w.window));
                view->_select(user(name));
                QVERIFY2(settle(&w.window), name);
                OSTRIM_VERIFY_GRAB(w.save(QStringLiteral("player-") + QLatin1String(name), light));
            }
        }
    }

    void grabSteamStates()
    {
        ServersDemo& demo = ServersDemo::instance();
        struct State {
            const char* name;
            bool opens;
            int checks;
        };
        for (const State& s : {State{"waiting", true, 60}, State{"browser-failed", false, 60}, State{"timed-out", true, 0}}) {
            for (bool light : {false, true}) {
                auto& browser = demo.container->read(urlLauncherProvider.ref());
                browser.set(std::make_shared<FixedBrowser>(s.opens));
                SteamLinkFlow::Options options;
                options.pollInterval = std::chrono::milliseconds(s.checks ? 60000 : 1);
                options.maxChecks = s.checks;
                AppDialog* dialog = makeSteamConnectDialog(*demo.container, options);
                Window w(light, dialog, QSize(600, 700));
                auto* screen = dialog->findChild<SteamConnectScreen*>();
                QTRY_VERIFY(!screen->flow().loading());
                screen->flow().startSteamSignIn();
                QTRY_VERIFY(screen->flow().waitingForBrowser() || screen->flow().timedOut());
                if (!s.checks) {
                    QTRY_VERIFY(screen->flow().timedOut());
                }
                // The screen repaints in its new state before the picture.
                QTest::qWait(50);
                OSTRIM_VERIFY_GRAB(w.save(QStringLiteral("steam-") + QLatin1String(s.name), light));
            }
        }
        demo.container->read(urlLauncherProvider.ref()).set(std::make_shared<FixedBrowser>(false));
    }

    // Linked: the Steam dialog's account view and the live-tracking config.
    void grabLinkedDialogs()
    {
        ServersDemo& demo = ServersDemo::instance();
        demo.backend->module<dev::SteamModule>().link(user("alice"), QStringLiteral("76561198000000001"), QStringLiteral("alice.m"));
        for (bool light : {false, true}) {
            AppDialog* steam = makeSteamConnectDialog(*demo.container);
            Window s(light, steam, QSize(600, 360));
            auto* screen = steam->findChild<SteamConnectScreen*>();
            QTRY_VERIFY(screen->flow().connected());
            QTest::qWait(50); // the repaint in the linked state, as above
            OSTRIM_VERIFY_GRAB(s.save("steam-linked", light));

            AppDialog* gsi = makeGsiSetupDialog(*demo.container, demo.channelId("cs2"));
            Window g(light, gsi, QSize(600, 640));
            auto* body = gsi->findChild<GsiSetupDialog*>();
            QTRY_VERIFY(!body->isLoading());
            QVERIFY(!body->needsSteamLink());
            QTest::qWait(50); // the repaint in the loaded state, as above
            OSTRIM_VERIFY_GRAB(g.save("live-tracking-config", light));
        }
        demo.backend->module<dev::SteamModule>().unlink(user("alice"));
    }
};

QTEST_MAIN(GameGalleryTest)
#include "tst_game_gallery.moc"
