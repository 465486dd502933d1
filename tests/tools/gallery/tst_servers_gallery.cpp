/*
 * Shows the server and channel views in both themes over one demo session and saves pictures of
 * them at rest, with a template chosen, and with menus and dialogs open. One gallery is built
 * before the first slot and shared by the rest, so state set by one slot carries into the next. Qt
 * Test runs slots in declaration order, which is why the plain sections are grabbed before the
 * later slots change them. Helpers look widgets up by section title and theme, and saving goes
 * through the shared grab functions.
 */
#include <QMenu>
#include <QScrollArea>
#include <QTest>

#include "core/router/dialog_host.h"
#include "features/channels/presentation/category_section.h"
#include "features/channels/presentation/channel_dialogs.h"
#include "features/channels/presentation/channel_list_panel.h"
#include "features/channels/presentation/channel_tile.h"
#include "shared/widgets/icon_menu.h"
#include "features/channels/presentation/user_panel.h"
#include "features/servers/presentation/add_server_dialog.h"
#include "features/servers/presentation/add_server_parts.h"
#include "features/servers/presentation/server_icon.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "gallery.h"
#include "gallery_grab.h"
#include "servers_demo.h"
#include "shared/widgets/app_dialog.h"
#include "core/a11y_check.h"

using namespace ostrim;
using namespace ostrim::gallery;

// The servers and channels sections over the demo session, grabbed to PNG files once their
// data has arrived, with their menus and dialogs open.
class ServersGalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        _gallery = std::make_unique<Gallery>(serversSections());
        _gallery->resize(1400, 1900);
        _gallery->show();
        QVERIFY(QTest::qWaitForWindowExposed(_gallery.get()));
        QTRY_VERIFY_WITH_TIMEOUT(ServersDemo::instance().ready(), 15000);
        // The pictures and the lounge's occupants have arrived too: the two seeded ones and the
        // demo user, whose join may land before or after the list is first read.
        auto* rail = _gallery->section(false, "Server rail")->findChild<ServerListSidebar*>();
        // A rail without icons must fail the first half, because first() may not be called on an
        // empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!rail->serverIcons().isEmpty() && rail->serverIcons().first()->showsImage(), 15000);
        // lounge() runs again on each poll and gives null until the pane has built the tile, so
        // the null test has to precede the count.
        QTRY_VERIFY_WITH_TIMEOUT(lounge(false) && lounge(false)->occupantCount() == 3, 15000);
        QVERIFY(test::picturesIn());
    }
    // The slots share one gallery, so it is destroyed only after the last of them has run.
    void cleanupTestCase() { _gallery.reset(); }

    void grabSections()
    {
        for (const QString& title : {"Server rail", "Channel pane", "Add-server dialog", "Direct-message pane"}) {
            for (bool light : {false, true}) {
                OSTRIM_VERIFY_NAMED(_gallery->section(light, title));
                OSTRIM_VERIFY_GRAB(grabSection(title, light));
            }
        }
    }

    // Leaves the dialog with the template and repository chosen, so a picture of its untouched
    // state has to be taken before this slot.
    void grabDeveloperTemplateWithRepositories()
    {
        for (bool light : {false, true}) {
            auto* dialog = _gallery->section(light, "Add-server dialog")->findChild<detail::AddServerDialog*>();
            QVERIFY(dialog->choiceView());
            dialog->choiceView()->tapTemplate("dev");
            // The repository list fills in after the tap, so the choice below waits until there is
            // something to choose from.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->choiceView()->repos().isEmpty(), 10000);
            dialog->choiceView()->chooseRepo("ostrim/desktop");
            QTest::qWait(300); // the chosen template and repository ease into their look
            // The suffix keeps this picture apart from the plain one:
            // servers-add-server-dialog-developer-dark.png beside
            // servers-add-server-dialog-dark.png.
            OSTRIM_VERIFY_GRAB(grabSection("Add-server dialog", light, "-developer"));
        }
    }

    void grabMenus()
    {
        for (bool light : {false, true}) {
            detail::ChannelTile* tile = lounge(light);
            // The menu is placed in screen coordinates, so the point inside the tile is mapped
            // first.
            tile->openContextMenu(tile->mapToGlobal(QPoint(40, 10)));
            // This lookup happens once, and the retry below repeats only the visibility test. The
            // menu must therefore already be a child of the tile when openContextMenu returns.
            QMenu* menu = tile->findChild<IconMenu*>();
            QTRY_VERIFY(menu && menu->isVisible());
            OSTRIM_VERIFY_GRAB(test::grabView(menu, QStringLiteral("servers-channel-menu-%1.png").arg(light ? "light" : "dark")));
            // An open popup holds mouse and keyboard input, so it is closed before the status menu
            // opens.
            menu->close();
            auto* panel = _gallery->section(light, "Channel pane")->findChild<ChannelListPanel*>();
            panel->userPanel()->_showStatusPicker();
            // Unlike the tile's menu, this one is fetched again on each poll, so it may also
            // appear late.
            QTRY_VERIFY(panel->userPanel()->statusMenu() && panel->userPanel()->statusMenu()->isVisible());
            OSTRIM_VERIFY_GRAB(test::grabView(panel->userPanel()->statusMenu(),
                                              QStringLiteral("servers-status-menu-%1.png").arg(light ? "light" : "dark")));
            panel->userPanel()->statusMenu()->close();
        }
    }

    void grabDialogs()
    {
        ServersDemo& demo = ServersDemo::instance();
        for (bool light : {false, true}) {
            // The panel and the tile must come from the same theme: the dialog is opened from the
            // tile and then looked for in the panel.
            QWidget* panel = light ? _gallery->lightPanel() : _gallery->darkPanel();
            detail::ChannelTile* tile = lounge(light);
            const QString theme = light ? "light" : "dark";
            showCreateChannelDialog(tile, *demo.container, demo.serverId("hq"), tile->channel().categoryId.value_or(""));
            // Each dialog is grabbed before the next is shown, because the helper works on
            // whichever one is on top.
            OSTRIM_VERIFY_GRAB(grabTopDialog(panel, "servers-create-channel-" + theme + ".png"));
            showEditChannelDialog(tile, *demo.container, demo.serverId("hq"), tile->channel());
            OSTRIM_VERIFY_GRAB(grabTopDialog(panel, "servers-edit-channel-" + theme + ".png"));
            showDeleteChannelDialog(tile, *demo.container, demo.serverId("hq"), tile->channel());
            OSTRIM_VERIFY_GRAB(grabTopDialog(panel, "servers-delete-channel-" + theme + ".png"));
            auto* rail = _gallery->section(light, "Server rail")->findChild<ServerListSidebar*>();
            rail->_showCreateServerDialog();
            OSTRIM_VERIFY_GRAB(grabTopDialog(panel, "servers-add-server-open-" + theme + ".png"));
        }
    }

private:
    // Searches only the sections the pane has built and compares the name exactly, capital letter
    // included. The result is null while no such tile exists, which is what initTestCase polls on.
    detail::ChannelTile* lounge(bool light)
    {
        auto* panel = _gallery->section(light, "Channel pane")->findChild<ChannelListPanel*>();
        for (detail::CategorySection* section : panel->builtSections()) {
            for (detail::ChannelTile* tile : section->tiles()) {
                if (tile->channel().name == QLatin1String("Lounge")) {
                    return tile;
                }
            }
        }
        return nullptr;
    }

    // The dialog alone, over the scrim it sits on, with the panel behind it at its top.
    QString grabTopDialog(QWidget* panel, const QString& name)
    {
        // Bringing the content's origin into view gives the same backdrop whatever the scroll
        // position was before.
        panel->findChild<QScrollArea*>()->ensureVisible(0, 0);
        return test::grabTopDialog(panel, name);
    }

    QString grabSection(const QString& title, bool light, const QString& suffix = {})
    {
        const QString name = title.toLower().replace(' ', '-');
        // "Channel pane" in the dark theme without a suffix gives servers-channel-pane-dark.png.
        const QString file = QStringLiteral("servers-%1%2-%3.png").arg(name, suffix, light ? "light" : "dark");
        return test::grabSection(*_gallery, light, title, file);
    }

    std::unique_ptr<Gallery> _gallery;
};

QTEST_MAIN(ServersGalleryTest)
#include "tst_servers_gallery.moc"
