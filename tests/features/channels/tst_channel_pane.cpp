/*
 * Shows a server's channel list in a real window, works it with mouse, keys and backend events,
 * and reads back what its tiles, menus and dialogs show. PaneFixture fills the backend with a
 * server before any pane exists, and showPane() signs in, shows the pane and waits until it can
 * receive events. Sections and tiles are then looked up by name each time, because the list builds
 * only what is near the screen and replaces widgets as data changes. Edits travel through the
 * backend and come back as events, so their results are polled. Faulty or unusual answers are
 * injected before the pane asks for them.
 */
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QJsonArray>
#include <QTest>

#include "core/router/dialog_host.h"
#include "features/channels/channel_cache.h"
#include "features/channels/channels_notifier.h"
#include "features/channels/presentation/category_section.h"
#include "features/channels/presentation/channel_dialogs.h"
#include "features/channels/presentation/channel_list_panel.h"
#include "features/channels/presentation/channel_tile.h"
#include "shared/widgets/icon_menu.h"
#include "shared/widgets/lazy_list.h"
#include "features/channels/presentation/server_header.h"
#include "features/notifications/notifications_notifier.h"
#include "shared/widgets/view_parts.h"
#include "features/servers/view_fixture.h"
#include "features/voice/voice_levels.h"
#include "core/a11y_check.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/overlay_test_support.h"
#include "tools/devbackend/dev_voice_state.h"

using namespace ostrim;
using ostrim::testing::ServersFixture;
using ostrim::testing::ViewFixture;
using ostrim::test::press;

namespace {

// Seeds one server with the text channels "general" and "random" under Chat and the voice channel
// "Lounge" under Voice. The initialisers run in the order of declaration and each uses ids from
// the lines above, so the members cannot be reordered freely.
struct PaneFixture : ViewFixture {
    QString serverId = servers().addServer(account.id, QStringLiteral("Home"));
    QString chat = servers().addCategory(serverId, QStringLiteral("Chat"));
    QString general = servers().addChannel(serverId, chat, QStringLiteral("general"));
    QString random = servers().addChannel(serverId, chat, QStringLiteral("random"));
    QString voiceCategory = servers().addCategory(serverId, QStringLiteral("Voice"));
    QString lounge = servers().addChannel(serverId, voiceCategory, QStringLiteral("Lounge"), QStringLiteral("voice"));
    // The pane that section() and tile() search. It is null until showPane() or the test sets it,
    // so neither lookup may be used before that. A pane shown with show() directly does not change
    // it.
    ChannelListPanel* panel = nullptr;

    // Signs in only if the user's topic is not joined yet, so it can be called after a test has
    // signed in itself or for a further pane.
    ChannelListPanel* showPane(const QString& id, QSize size = QSize(240, 600))
    {
        if (!backend.joinedTopics().contains(QStringLiteral("user:") + account.id)) {
            signIn();
        }
        panel = show(new ChannelListPanel(c, id), size);
        // A timeout only warns, because QVERIFY's bare return does not fit a function that returns
        // a pointer. The test goes on and its own checks have to catch the trouble.
        if (!QTest::qWaitFor([this] { return panel->shownArea() == panel->list(); }, 10000)) {
            qWarning("the channel list did not show");
        }
        // The list follows the server's events: an event sent before the backend took the
        // join would never arrive, and a test acting on the list would wait for it in vain.
        if (!QTest::qWaitFor([this, id] { return backend.joinedTopics().contains(QStringLiteral("server:") + id); },
                             10000)) {
            qWarning("the channel list did not join its server's topic");
        }
        return panel;
    }
    void showPane() { showPane(serverId); }
    // Looks only among the sections built at the moment, so null can also mean that the section is
    // scrolled far away. The name has to match exactly, case included.
    detail::CategorySection* section(const QString& name)
    {
        for (auto* s : panel->builtSections()) {
            if (s->category().name == name) {
                return s;
            }
        }
        return nullptr;
    }
    // Finds a tile by the channel's real name, not by the shortened one a branch may show. Null
    // covers a channel not loaded yet, one in a folded section and one too far from the screen, so
    // callers mostly poll for it.
    detail::ChannelTile* tile(const QString& name)
    {
        for (auto* s : panel->builtSections()) {
            for (auto* t : s->tiles()) {
                if (t->channel().name == name) {
                    return t;
                }
            }
        }
        return nullptr;
    }
    QStringList toasts() { return test::toastTexts(window.window.get()); }
    AppDialog* topDialog() { return test::topDialog(window.window.get()); }
    AppDialogAction* action(AppDialog* dialog, const QString& label) { return test::dialogAction(dialog, label); }
};

} // namespace

class ChannelPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNameCutShortShowsWholeAsItsTooltip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tooltip");
        QTest::newRow("a name that fits") << "release-notes" << false;
        QTest::newRow("a name cut short") << "release-notes-for-the-desktop-client-and-the-installer" << true;
    }
    // A channel name too long for the pane is cut with an ellipsis, and pointing at it shows it
    // whole; a name shown whole brings up no tooltip.
    void aNameCutShortShowsWholeAsItsTooltip()
    {
        QFETCH(QString, name);
        QFETCH(bool, tooltip);
        PaneFixture f;
        f.servers().addChannel(f.serverId, f.chat, name);
        f.showPane();
        detail::ChannelTile* tile = nullptr;
        // The assignment inside the macro is repeated at each try, so `tile` holds the widget from
        // the try that succeeded.
        QTRY_VERIFY((tile = f.tile(name)) != nullptr);
        // Takes the widget that lies under the pointer at this spot, since that is the one Qt asks
        // for a tooltip.
        QWidget* row = tile->childAt(QPoint(40, 10));
        QVERIFY(row);
        QTRY_VERIFY(row->isVisible());
        // Paints at once instead of waiting for the event loop, so the row has been drawn at its
        // final width before its tooltip is read.
        row->repaint();
        // The empty string stands for no tooltip, as expected for the name that fits.
        QCOMPARE(test::shownToolTip(row), tooltip ? name : QString());
    }

    void aHoveredTileLetsGoWhenSomethingTakesThePointer_data()
    {
        // The values pick the branches of the test below; the row names only describe them.
        QTest::addColumn<QString>("taker");
        QTest::newRow("its menu, left by Escape") << "tile menu";
        QTest::newRow("its menu by the keys, left by Escape") << "tile menu keys";
        QTest::newRow("the server menu, left by Escape") << "server menu";
        QTest::newRow("a dialog's backdrop") << "dialog";
    }
    // The tile under the pointer lights up; once a menu or a dialog has taken the pointer the
    // tile no longer shows it, though Qt told it nothing (where the window system holds the
    // pointer for a menu, as X11 does, no Leave comes at all), and lights up again when the
    // pointer is back on it with nothing above.
    void aHoveredTileLetsGoWhenSomethingTakesThePointer()
    {
        QFETCH(QString, taker);
        PaneFixture f;
        f.showPane();
        QTRY_VERIFY(f.tile("random") && f.tile("random")->row()->isVisible());
        QWidget* row = f.tile("random")->row();
        QTest::mouseMove(row, QPoint(40, row->height() / 2));
        QTRY_VERIFY(f.tile("random")->isHovered());

        QWindow* window = row->window()->windowHandle();
        if (taker == QLatin1String("dialog")) {
            // Chosen from the tile's own menu with a click on the entry that lies over the
            // tile: the pointer is then over the tile, under the dialog's backdrop.
            QTest::mouseClick(window, Qt::RightButton, {}, row->mapTo(row->window(), QPoint(12, 2)));
            // The right click landed near the row's top left corner, so the menu opening there
            // covers the middle of the row as well.
            QMenu* menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
            // The same spot on the screen in two coordinate systems: 40 pixels into the row, at
            // half its height, expressed as a point in the menu. The next check makes sure an
            // entry lies there.
            const QPoint entry = menu->mapFromGlobal(row->mapToGlobal(QPoint(40, row->height() / 2)));
            QVERIFY(menu->actionAt(entry));
            QTest::mouseMove(menu, entry);
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, entry);
            QTRY_VERIFY(f.topDialog());
            // A precondition, not the result: the pointer is still within the row's rectangle, so
            // only the dialog above it can explain the lost highlight.
            QVERIFY(row->rect().contains(row->mapFromGlobal(QCursor::pos())));
            QTRY_VERIFY(!f.tile("random")->isHovered());
            QTest::keyClick(f.topDialog(), Qt::Key_Escape);
            QTRY_VERIFY(!f.topDialog());
            QTRY_VERIFY(f.tile("random")->isHovered()); // the pointer never left it
        } else {
            if (taker == QLatin1String("tile menu keys")) {
                // The Menu key goes to the focused widget, so the tile needs the focus first. The
                // pointer stays on the tile meanwhile.
                f.tile("random")->setFocus(Qt::TabFocusReason);
                press(Qt::Key_Menu);
            } else if (taker == QLatin1String("tile menu")) {
                const QPoint at = row->mapTo(row->window(), QPoint(40, row->height() / 2));
                QTest::mouseClick(window, Qt::RightButton, {}, at);
            } else {
                QTest::mouseClick(f.panel->header(), Qt::LeftButton);
            }
            // A guarded pointer, because the menu may be deleted when it closes; the later check
            // accepts both a deleted and a hidden menu.
            QPointer<QMenu> menu;
            QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
            QTRY_VERIFY(!f.tile("random")->isHovered());
            // The pointer goes down the menu and it is left with Escape, a little later.
            QTest::mouseMove(menu, QPoint(menu->width() / 2, menu->height() - 8));
            // Escape comes from the event loop 20 ms later, while the test is already polling.
            // With the menu as context object, the call is dropped if the menu is gone by then.
            QTimer::singleShot(20, menu, [menu] { QTest::keyClick(menu, Qt::Key_Escape); });
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QTRY_VERIFY(!menu || !menu->isVisible());
            // The reverse of the dialog case: here the pointer has moved off the row, so the tile
            // must stay dark after the menu has closed.
            QVERIFY(!row->rect().contains(row->mapFromGlobal(QCursor::pos())));
            QVERIFY(!f.tile("random")->isHovered());
        }
        // Aims at 60 and not at the earlier 40, so the pointer really moves even in the dialog
        // case, where it still rests at the old spot.
        QTest::mouseMove(row, QPoint(60, row->height() / 2));
        QTRY_VERIFY(f.tile("random")->isHovered());
    }

    void badge_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("bold");
        // 99 and 100 are the two sides of the limit, shown as "99" and "99+". The selected channel
        // shows neither badge nor bold name whatever its count, and a voice channel shows only the
        // bold name.
        QTest::newRow("none") << "random" << 0 << false << QString() << false;
        QTest::newRow("99") << "random" << 99 << false << "99" << true;
        QTest::newRow("100") << "random" << 100 << false << "99+" << true;
        QTest::newRow("selected") << "random" << 5 << true << QString() << false;
        QTest::newRow("voice: bold, no badge") << "Lounge" << 3 << false << QString() << true;
    }
    void badge()
    {
        QFETCH(QString, channel);
        QFETCH(int, count);
        QFETCH(bool, selected);
        QFETCH(QString, badge);
        QFETCH(bool, bold);
        PaneFixture f;
        const QString id = channel == QLatin1String("random") ? f.random : f.lounge;
        // Set before the pane is shown, because the counts are taken over from the first list that
        // arrives.
        f.servers().setUnread(f.account.id, id, count);
        if (selected) {
            f.router->go("/channel/" + id);
        }
        f.showPane();
        QTRY_VERIFY(f.tile(channel));
        QTRY_COMPARE(f.tile(channel)->isBold(), bold);
        QCOMPARE(f.tile(channel)->badgeText(), badge);
        // A reader hears the badge with the name, and what the channel is unless it is for text.
        const QString name = f.tile(channel)->channel().name
                             + (channel == QLatin1String("Lounge") ? QStringLiteral(", voice channel") : QString());
        // The spoken text has the exact count where the badge is capped: 100 unread shows "99+"
        // and reads "random, 100 unread". Without a badge no count is spoken, even for a voice
        // channel with three unread.
        QCOMPARE(f.tile(channel)->accessibleName(),
                 badge.isEmpty() ? name : QStringLiteral("%1, %2 unread").arg(name).arg(count));
    }

    // The first list supplies the unread counts. Later lists must not overwrite them, since the
    // notification centre has been counting for itself from then on.
    void seedsAreTakenOnceAndRecordedOnlyOnChange()
    {
        PaneFixture f;
        f.servers().setUnread(f.account.id, f.random, 4);
        f.showPane();
        QSignalSpy recorded(f.panel, &ChannelListPanel::listRecorded);
        QTRY_COMPARE(f.tile("random")->badgeText(), QStringLiteral("4"));
        auto& notifications = f.c.read(notificationsProvider.ref());
        QCOMPARE(notifications.value().channelServerMap.value(f.random), f.serverId);
        QVERIFY(f.c.read(channelCacheProvider.ref()).value().contains(f.general));
        // Counts the centre already follows are not taken again from a later list.
        f.servers().setUnread(f.account.id, f.random, 9);
        // Remembered before the event is published. Waiting for the number to grow proves that the
        // new list was processed, so the unchanged "4" is not merely an early look.
        int before = int(recorded.size());
        f.publishAndSettle("server:" + f.serverId, "channel_updated");
        QTRY_VERIFY(recorded.size() > before);
        QCOMPARE(f.tile("random")->badgeText(), QStringLiteral("4"));
        // A list that changed nothing writes nothing.
        QSignalSpy cacheChanges(&f.c.read(channelCacheProvider.ref()), &state::Holder::changed);
        QSignalSpy seedChanges(&notifications, &state::Holder::changed);
        before = int(recorded.size());
        f.publishAndSettle("server:" + f.serverId, "channel_updated");
        QTRY_VERIFY(recorded.size() > before);
        QCOMPARE(cacheChanges.size(), 0);
        QCOMPARE(seedChanges.size(), 0);
    }

    // One occupant is there before the pane is shown and comes with the first load; the second
    // occupant and the muted flag arrive as events afterwards.
    void voiceTileListsItsOccupantsAndFollowsTheirChanges()
    {
        PaneFixture f;
        auto& voice = f.backend.module<dev::VoiceStateModule>();
        f.servers().addMember(f.serverId, f.other.id);
        voice.join(f.other.id, f.lounge);
        f.showPane();
        QTRY_COMPARE(f.tile("Lounge")->occupantCount(), 1);
        QCOMPARE(f.tile("Lounge")->occupantRows().first()->name(), QStringLiteral("Bo"));
        QVERIFY(!f.tile("Lounge")->occupantRows().first()->showsMuted());
        voice.join(f.account.id, f.lounge);
        voice.setFlag(f.other.id, "muted", true);
        // Bo remains the first row after the second join, which the checks on first() and last()
        // below rely on.
        QTRY_COMPARE(f.tile("Lounge")->occupantCount(), 2);
        QTRY_VERIFY(f.tile("Lounge")->occupantRows().first()->showsMuted());
        // Set directly on the provider, without the backend, and checked without polling: the rows
        // react within the call.
        f.c.read(activeSpeakersProvider.ref()).set({f.other.id});
        QVERIFY(f.tile("Lounge")->occupantRows().first()->isSpeaking());
        QVERIFY(!f.tile("Lounge")->occupantRows().last()->isSpeaking());
        QVERIFY(f.tile("general")->occupantRows().isEmpty());
    }

    void anOccupantShowsInitialsAsEverywhereElse_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("initials");
        // Two names give the first letter of each, so "Bob Tanaka" becomes "BT". A single name
        // gives its first two letters in capitals, so "bob" becomes "BO".
        QTest::newRow("two names") << QByteArray(R"({"user_id":"u9","display_name":"Bob Tanaka"})") << "BT";
        QTest::newRow("one name") << QByteArray(R"({"user_id":"u9","username":"bob"})") << "BO";
    }
    // Someone in a voice channel has the two letters the member list and the messages give them.
    void anOccupantShowsInitialsAsEverywhereElse()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, initials);
        PaneFixture f;
        // The path stops before the channel id. Lounge is the only voice channel here, so its
        // request is the one that gets this answer.
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/voice/channel/"), 1, 200, R"({"users":[)" + user + "]}"});
        f.showPane();
        QTRY_COMPARE(f.tile("Lounge")->occupantCount(), 1);
        QCOMPARE(f.tile("Lounge")->occupantRows().first()->initial(), initials);
    }

    // With neither a display name nor a username in the answer, both the name and the initials
    // fall back to a question mark, and the missing muted flag counts as not muted.
    void anOccupantWithoutNamesShowsAQuestionMark()
    {
        PaneFixture f;
        const QByteArray users = R"({"users":[{"user_id":"u9"}]})";
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/voice/channel/"), 1, 200, users});
        f.showPane();
        QTRY_COMPARE(f.tile("Lounge")->occupantCount(), 1);
        auto* row = f.tile("Lounge")->occupantRows().first();
        QCOMPARE(row->name(), QStringLiteral("?"));
        QCOMPARE(row->initial(), QStringLiteral("?"));
        QVERIFY(!row->showsMuted());
    }

    void branchNamesAndGlyphs_data()
    {
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("prefix dropped") << true << "branch-login-fix" << "login-fix" << "call_split";
        // The prefix is dropped only in lower case, so "Branch-x" keeps its whole name. The glyph
        // depends on the category alone and stays the branch one.
        QTest::newRow("prefix is case-sensitive") << true << "Branch-x" << "Branch-x" << "call_split";
        QTest::newRow("outside a branches category") << false << "branch-login-fix" << "branch-login-fix" << "tag";
    }
    void branchNamesAndGlyphs()
    {
        QFETCH(bool, branch);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, glyph);
        // The label function is applied only to the rows inside a branches category; for the other
        // row the glyph is what gets checked.
        QCOMPARE(branch ? branchLabel(name) : name, shown);
        QCOMPARE(channelGlyph(ChannelType::text, branch), glyph);
    }

    void aBranchesCategoryIsFoundWhateverItsCase_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Branches") << "Branches" << "login-fix";
        QTest::newRow("BRANCHES") << "BRANCHES" << "login-fix";
        // Upper and lower case do not matter, but the word does: "Branch" is an ordinary category,
        // so its channel keeps the prefix.
        QTest::newRow("Branch") << "Branch" << "branch-login-fix";
    }
    void aBranchesCategoryIsFoundWhateverItsCase()
    {
        QFETCH(QString, category);
        QFETCH(QString, shown);
        PaneFixture f;
        f.servers().addChannel(f.serverId, f.servers().addCategory(f.serverId, category), "branch-login-fix");
        f.showPane();
        // Looked up by the channel's full name, which stays the same when the tile shows the
        // shorter one.
        QTRY_VERIFY(f.tile("branch-login-fix"));
        QCOMPARE(f.tile("branch-login-fix")->shownName(), shown);
        QCOMPARE(f.tile("branch-login-fix")->isBranch(), shown == QLatin1String("login-fix"));
    }

    void selectionFollowsTheLocation_data()
    {
        QTest::addColumn<QString>("location"); // GENERAL stands for that channel's id
        QTest::addColumn<bool>("generalSelected");
        QTest::newRow("its channel") << "/channel/GENERAL" << true;
        // The location is compared as a whole, so a query after the id is enough to leave the tile
        // unselected.
        QTest::newRow("with a query") << "/channel/GENERAL?jump=1" << false;
        QTest::newRow("home") << "/home" << false;
        QTest::newRow("a direct message") << "/dm/GENERAL" << false;
    }
    void selectionFollowsTheLocation()
    {
        QFETCH(QString, location);
        QFETCH(bool, generalSelected);
        PaneFixture f;
        f.showPane();
        QTRY_VERIFY(f.tile("general"));
        f.router->go(location.replace("GENERAL", f.general));
        // Not polled: the selection has to follow go() within the same call.
        QCOMPARE(f.tile("general")->isSelected(), generalSelected);
        QVERIFY(!f.tile("random")->isSelected());
        // A click replaces the location.
        QTest::mouseClick(f.tile("random")->row(), Qt::LeftButton);
        QCOMPARE(f.location(), "/channel/" + f.random);
        // Still one entry after the click, so going back does not step through the channels
        // visited.
        QCOMPARE(f.router->history().size(), 1);
        QVERIFY(f.tile("random")->isSelected() && !f.tile("general")->isSelected());
    }

    void foldingASectionHidesItsTilesAndLetsGoOfTheirVoiceUsers()
    {
        PaneFixture f;
        // Opens the voice channel first, so that the tile built again after unfolding has a
        // selection to pick up from the location.
        f.router->go("/channel/" + f.lounge);
        f.showPane();
        const QString topic = "channel:" + f.lounge;
        QTRY_VERIFY(f.backend.joinedTopics().contains(topic));
        f.section("Voice")->toggle();
        // The tiles go at once with the fold, but the leave they cause has to travel to the
        // backend, which is why the topic is polled.
        QVERIFY(f.section("Voice")->tiles().isEmpty());
        QTRY_VERIFY(!f.backend.joinedTopics().contains(topic));
        f.section("Voice")->toggle();
        QCOMPARE(f.section("Voice")->tiles().size(), 1);
        QVERIFY(f.tile("Lounge")->isSelected());
        QTRY_VERIFY(f.backend.joinedTopics().contains(topic));
    }

    void onlyShownSectionsBuildVoiceTiles()
    {
        PaneFixture f;
        // Thirty categories with one voice channel each, besides the fixture's Chat and Voice,
        // make the 32 list entries expected below.
        for (int i = 0; i < 30; ++i) {
            const QString category = f.servers().addCategory(f.serverId, QStringLiteral("Room %1").arg(i));
            f.servers().addChannel(f.serverId, category, QStringLiteral("talk %1").arg(i), QStringLiteral("voice"));
        }
        f.showPane(f.serverId, QSize(240, 400));
        QTRY_VERIFY(f.backend.count("GET", "/voice/channel/") > 0);
        // Lets late requests arrive before anything is counted, so sections built too eagerly
        // would show up in the numbers.
        ServersFixture::settle();
        auto voiceTopics = [&] {
            const QStringList topics = f.backend.joinedTopics();
            return int(std::count_if(topics.cbegin(), topics.cend(), [](const QString& t) { return t.startsWith("channel:"); }));
        };
        const int built = int(f.panel->builtSections().size());
        QVERIFY2(built < 12, qPrintable(QString::number(built)));
        QCOMPARE(f.panel->list()->count(), 32);
        // Each built section but Chat has one voice tile, and each tile joins one topic and asks
        // once for its occupants. With 9 sections built, that makes 8 topics and 8 requests.
        QTRY_COMPARE(voiceTopics(), built - 1); // the chat section has no voice channel
        QTRY_COMPARE(f.backend.count("GET", "/voice/channel/"), built - 1);
        // At the end of the list the first sections are gone, with what they followed.
        f.panel->list()->verticalScrollBar()->setValue(f.panel->list()->verticalScrollBar()->maximum());
        QTRY_VERIFY(f.section("Room 29"));
        QVERIFY(!f.section("Chat"));
        QTRY_VERIFY(!f.backend.joinedTopics().contains("channel:" + f.lounge));
        // The other sections' leaves reach the backend in their own time.
        QTRY_VERIFY(voiceTopics() < 12);
    }

    // A long list costs what is near the screen: a scroll step or a new set of items that keeps
    // the shown keys asks nothing of the items far away, and builds only those coming near.
    void aLongListWorksOnlyNearTheScreen_data()
    {
        QTest::addColumn<int>("items");
        QTest::newRow("a hundred thousand") << 100000;
        QTest::newRow("a few") << 12;
    }
    // Works on a bare LazyList with counting callbacks, since the cost shows in how often the list
    // calls them. The short row makes sure that the same rules hold when nearly everything fits.
    void aLongListWorksOnlyNearTheScreen()
    {
        QFETCH(int, items);
        QWidget window;
        window.resize(240, 400);
        auto* list = new LazyList(&window);
        list->resize(240, 400);
        window.show();
        int estimates = 0;
        int builds = 0;
        int updates = 0;
        auto itemsOf = [&](const QString& prefix) {
            LazyList::Items set;
            for (int i = 0; i < items; ++i) {
                set.keys << prefix + QString::number(i);
            }
            set.build = [&builds](int) {
                // Handed over without a parent; the list places it. Its fixed height of 40 equals
                // the estimate, so building an item does not shift those below it and the total
                // height can be worked out exactly.
                ++builds;
                auto* w = new QWidget;
                w->setFixedHeight(40);
                return w;
            };
            set.update = [&updates](QWidget*, int) { ++updates; };
            set.estimate = [&estimates](int) {
                ++estimates;
                return 40;
            };
            return set;
        };
        list->setItems(itemsOf(QStringLiteral("k")));
        const int near = list->builtCount();
        // Ten items of 40 fill the height of 400; the bound of 40 leaves room for what the list
        // builds beyond the edges but rules out building everything.
        QVERIFY(near > 0 && near <= 40);
        // Item heights added up, less the visible part. With a viewport 400 high, 12 items give
        // 480 - 400 = 80, and a list shorter than the viewport would give 0.
        QCOMPARE(list->verticalScrollBar()->maximum(), std::max(0, items * 40 - list->viewport()->height()));
        // Scrolling step by step: no estimate of any item, and only the items coming near are built.
        estimates = 0;
        builds = 0;
        for (int step = 0; step < 20; ++step) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 24);
        }
        QCOMPARE(estimates, 0);
        // Twenty steps of 24 pixels move 480 pixels, which is 12 items of 40; two more are allowed
        // for items cut by an edge, so at most 14.
        QVERIFY2(builds <= 20 * 24 / 40 + 2, qPrintable(QString::number(builds)));
        QVERIFY(list->builtCount() <= near + 40);
        for (int i = 0; i < list->count(); ++i) {
            if (QWidget* w = list->widgetAt(i)) {
                // A built widget has to sit at its item's top, moved up by the scroll position.
                // Items that are not built have no widget and are passed over.
                QCOMPARE(w->y(), list->itemTop(i) - list->verticalScrollBar()->value());
            }
        }
        // The same keys again: the built widgets take their new data, none is built anew.
        builds = 0;
        updates = 0;
        const int shown = list->builtCount();
        list->setItems(itemsOf(QStringLiteral("k")));
        QCOMPARE(builds, 0);
        // Each widget built at that moment is updated once and no other item is touched, so the
        // number of updates equals the number built, not the length of the list.
        QCOMPARE(updates, shown);
        // Other keys: the old widgets go, those of the new keys near the screen come.
        list->setItems(itemsOf(QStringLiteral("other")));
        QVERIFY(list->builtCount() > 0 && list->builtCount() <= near + 40);
        // The count was reset before the pass with the same keys and stayed at zero there, so
        // whatever it holds now was built for the new keys.
        QVERIFY(builds > 0);
    }

    // Two servers' lists are recorded one after the other in one cache. Recording the second must
    // not remove the first server's channels, and a channel found in both keeps the record that
    // came last.
    void theCacheHoldsBothServersAndTheLastDrawnRecord()
    {
        PaneFixture f;
        const QString second = f.servers().addServer(f.account.id, QStringLiteral("Second"));
        const QString talk = f.servers().addCategory(second, QStringLiteral("Talk"));
        const QString own = f.servers().addChannel(second, talk, QStringLiteral("own"));
        f.showPane();
        // The first list has to be recorded before the second pane is shown; otherwise the order
        // of the two records of "general" would be open.
        QTRY_VERIFY(f.c.read(channelCacheProvider.ref()).value().contains(f.general));
        // The second server's list carries a record of "general" too, renamed.
        QJsonObject category = f.backend.store().categoriesOf(second).first().toObject();
        QJsonArray channels = category.value("channels").toArray();
        QJsonObject copy = f.backend.store().channels.value(f.general);
        copy.insert("name", "general elsewhere");
        channels.append(copy);
        category.insert("channels", channels);
        const QJsonObject answer{{"categories", QJsonArray{category}}};
        f.backend.inject({QStringLiteral("GET"), "/servers/" + second + "/channels", 1, 200,
                          QJsonDocument(answer).toJson(QJsonDocument::Compact)});
        auto* other = f.show(new ChannelListPanel(f.c, second), QSize(240, 400));
        // Watches the second pane alone; f.panel still points at the first.
        QSignalSpy recorded(other, &ChannelListPanel::listRecorded);
        QTRY_VERIFY(recorded.size() > 0);
        const ChannelCache& cache = f.c.read(channelCacheProvider.ref()).value();
        QVERIFY(cache.contains(f.random) && cache.contains(own));
        QCOMPARE(cache.find(f.general)->name, QStringLiteral("general elsewhere"));
    }

    // The list fails to load once: its error view offers to try again, which loads it.
    void aFailedLoadOffersToTryAgain()
    {
        PaneFixture f;
        // Signs in and shows the pane by hand, because showPane() would wait for a list that the
        // injected failure keeps away.
        f.signIn();
        // Good for a single request, so the one sent by the retry button gets the backend's real
        // answer.
        f.backend.inject({QStringLiteral("GET"), "/servers/" + f.serverId + "/channels", 1, 503});
        f.panel = f.show(new ChannelListPanel(f.c, f.serverId), QSize(240, 600));
        ApiErrorView* error = nullptr;
        // The error view is created only after the failed load, so it is searched for again at
        // each try. The pointer is checked before its visibility is asked.
        QTRY_VERIFY((error = f.panel->findChild<ApiErrorView*>()) && error->isVisible());
        QVERIFY(error->retryButton());
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(f.panel->shownArea() == f.panel->list());
        QTRY_VERIFY(f.tile(QStringLiteral("general")));
    }

    // Categories and channels the answer repeats show once each, where they first appear.
    void repeatedIdsShowOnce()
    {
        PaneFixture f;
        f.signIn();
        QJsonArray categories = f.backend.store().categoriesOf(f.serverId);
        QJsonObject chat = categories.first().toObject();
        QJsonArray channels = chat.value("channels").toArray();
        // Builds three repeats: "general" twice within Chat, the whole Chat category again at the
        // end, and "general" once more under Voice.
        channels.append(channels.first());
        chat.insert("channels", channels);
        categories.replace(0, chat);
        categories.append(chat);
        QJsonObject voice = categories.at(1).toObject();
        QJsonArray voiceChannels = voice.value("channels").toArray();
        voiceChannels.append(channels.first());
        voice.insert("channels", voiceChannels);
        categories.replace(1, voice);
        const QJsonObject answer{{"categories", categories}};
        // Valid for two requests, so a second load of the list would show the same repeats instead
        // of the clean data.
        f.backend.inject({QStringLiteral("GET"), "/servers/" + f.serverId + "/channels", 2, 200,
                          QJsonDocument(answer).toJson(QJsonDocument::Compact)});
        f.showPane();
        QStringList shown;
        QTRY_VERIFY(f.panel->builtSections().size() == 2);
        for (auto* s : f.panel->builtSections()) {
            shown << s->category().name + QLatin1Char(':');
            for (auto* t : s->tiles()) {
                shown << t->channel().name;
            }
        }
        // The order is checked along with the number. "general" stays under Chat, where it came
        // first, and is left out under Voice.
        QCOMPARE(shown, (QStringList{"Chat:", "general", "random", "Voice:", "Lounge"}));
    }

    void renameAndDeleteFailuresSaySoAndKeepTheDialog_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("fails");
        QTest::newRow("rename") << "edit" << false;
        QTest::newRow("rename refused") << "edit" << true;
        QTest::newRow("delete") << "delete" << false;
        QTest::newRow("delete refused") << "delete" << true;
    }
    void renameAndDeleteFailuresSaySoAndKeepTheDialog()
    {
        QFETCH(QString, entry);
        QFETCH(bool, fails);
        PaneFixture f;
        f.showPane();
        QTRY_VERIFY(f.tile("random"));
        f.tile("random")->openContextMenu(f.tile("random")->mapToGlobal(QPoint(20, 10)));
        auto* menu = f.tile("random")->findChild<IconMenu*>();
        QTRY_VERIFY(menu && menu->isVisible());
        QCOMPARE(menu->entries().size(), 2);
        // Relies on the order of the menu: editing is its first action, deleting its second.
        QAction* chosen = menu->actions().at(entry == QLatin1String("edit") ? 0 : 1);
        chosen->trigger();
        QTRY_VERIFY(f.topDialog());
        AppDialog* dialog = f.topDialog();
        if (entry == QLatin1String("edit")) {
            QCOMPARE(dialog->title(), QStringLiteral("Edit Channel"));
            auto* field = dialog->findChild<QLineEdit*>();
            QCOMPARE(field->text(), QStringLiteral("random"));
            // The surrounding spaces have to be cut before sending, as the tile is later looked up
            // as "renamed".
            field->setText(QStringLiteral("  renamed  "));
        } else {
            QCOMPARE(dialog->title(), QStringLiteral("Delete Channel"));
        }
        if (fails) {
            // The empty method matches whatever verb the dialog uses, so one injection serves both
            // the rename and the delete.
            f.backend.inject({QString(), "/channels/" + f.random, 1, 500, R"({"error":"Nope"})"});
        }
        // Guarded because a dialog that succeeds goes away and may be deleted. The same pointer
        // shows in the failing rows that the very dialog survived, not a new one.
        QPointer<AppDialog> watched(dialog);
        f.action(dialog, entry == QLatin1String("edit") ? "Save" : "Delete")->click();
        if (fails) {
            // The toast carries the text from the server's answer, not a general message.
            QTRY_COMPARE(f.toasts(), QStringList{"Nope"});
            QVERIFY(watched && f.topDialog() == watched);
        } else {
            QTRY_VERIFY(!watched || !f.topDialog());
            QVERIFY(f.toasts().isEmpty());
            // The list changes through the backend's event, not here.
            if (entry == QLatin1String("edit")) {
                QTRY_VERIFY(f.tile("renamed"));
            } else {
                QTRY_VERIFY(!f.tile("random"));
            }
        }
    }

    void createSendsOnceAndAFailureKeepsTheDialog()
    {
        PaneFixture f;
        f.showPane();
        // Opened from the Voice section's plus button, so the new channel belongs to that
        // category.
        QTest::mouseClick(f.section("Voice")->plusButton(), Qt::LeftButton);
        QTRY_VERIFY(f.topDialog());
        AppDialog* dialog = f.topDialog();
        QCOMPARE(dialog->title(), QStringLiteral("Create Channel"));
        const auto options = dialog->findChildren<detail::ChannelTypeOption*>();
        QCOMPARE(options.size(), 3);
        // A dialog to a reader, and the chips a group of radio buttons: one stop of the Tab
        // chain, the arrows move, Return chooses.
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->role(), QAccessible::Dialog);
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Name), QStringLiteral("Create Channel"));
        options.at(0)->setFocus(Qt::TabFocusReason);
        // The arrow moves only the focus; the choice changes with Return. The checked states below
        // tell the two apart.
        QTest::keyClick(options.at(0), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), options.at(1));
        QTest::keyClick(options.at(1), Qt::Key_Return); // Voice
        QAccessibleInterface* voice = QAccessible::queryAccessibleInterface(options.at(1));
        QCOMPARE(voice->role(), QAccessible::RadioButton);
        QVERIFY(voice->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(options.at(0))->state().checked);
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("  Stage "));
        // Used up by the first attempt, so the next click on Create goes through.
        f.backend.inject({QStringLiteral("POST"), "/channels", 1, 500, R"({"error":"Too many channels"})"});
        f.action(dialog, "Create")->click();
        QTRY_COMPARE(f.toasts(), QStringList{"Too many channels"});
        QCOMPARE(f.topDialog(), dialog);
        f.action(dialog, "Create")->click();
        f.action(dialog, "Create")->click(); // busy: not sent twice
        QTRY_VERIFY(!f.topDialog());
        // One refused request and one accepted. The third click came while the second was under
        // way and must not add another.
        QCOMPARE(f.backend.count("POST", "/servers/" + f.serverId + "/channels"), 2);
        QTRY_VERIFY(f.tile("Stage"));
        QVERIFY(f.tile("Stage")->channel().type == ChannelType::voice);
    }

    // The pane's list is one stop of the Tab chain: Tab lands on the open channel, the arrows
    // walk headers, plus buttons and tiles, Return opens or folds, the Menu key opens the menu.
    void keyboardWalksThePane_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void keyboardWalksThePane()
    {
        QFETCH(bool, light);
        PaneFixture f;
        // The theme is attached before the pane is built. Both rows walk the same path, but the
        // focus mark's contrast depends on the colours.
        AppTheme::attach(f.window.window.get(), light ? HalvoColors::light() : HalvoColors::dark());
        // Gives the Tab chain a place to start from ahead of the pane.
        auto* before = f.window.add(new QLineEdit);
        f.showPane();
        QTRY_VERIFY(f.tile("Lounge"));
        // "random" is not the first entry, so landing on it shows that Tab enters the list at the
        // open channel and not at the top.
        f.router->go(QStringLiteral("/channel/") + f.random);
        QTRY_VERIFY(f.tile("random")->isSelected());
        before->setFocus(Qt::OtherFocusReason);

        press(Qt::Key_Tab);
        QVERIFY(qobject_cast<detail::ServerHeader*>(QApplication::focusWidget())); // the server menu
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.tile("random"));
        QAccessibleInterface* random = test::accessible(f.tile("random"));
        QCOMPARE(random->role(), QAccessible::ListItem);
        QVERIFY(random->state().selected && random->state().focused);
        // The mark stands out from the selected tile's fill.
        QTRY_VERIFY(test::markContrast(f.tile("random")->row(), QPoint(9, 12), QPoint(13, 4)) >= 3.0);
        press(Qt::Key_Tab);
        QVERIFY(!f.panel->list()->isAncestorOf(QApplication::focusWidget())); // one stop for the whole list
        // Going back with Shift+Tab returns to the tile that was left, so the list has kept its
        // current entry.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), f.tile("random"));

        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), f.tile("general"));
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), f.section("Chat")->plusButton());
        QCOMPARE(f.section("Chat")->plusButton()->accessibleName(), QStringLiteral("Create channel in Chat"));
        QCOMPARE(f.section("Voice")->plusButton()->accessibleName(), QStringLiteral("Create channel in Voice"));
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), f.section("Chat")->header());
        QAccessibleInterface* header = test::accessible(f.section("Chat")->header());
        QCOMPARE(header->role(), QAccessible::PushButton);
        QVERIFY(header->state().expanded);
        // Folding must leave the focus on the header. Were it lost when the tiles go, the next
        // arrow key would have nowhere to start.
        press(Qt::Key_Return);
        QVERIFY(!f.section("Chat")->isExpanded());
        QVERIFY(header->state().collapsed);
        QCOMPARE(QApplication::focusWidget(), f.section("Chat")->header());
        press(Qt::Key_Down);
        press(Qt::Key_Down); // the folded tiles are skipped
        QCOMPARE(QApplication::focusWidget(), f.section("Voice")->header());
        press(Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), f.tile("Lounge"));
        // Opens the channel and keeps the focus in the list, so the walk can go on from there.
        press(Qt::Key_Return);
        QCOMPARE(f.location(), QStringLiteral("/channel/") + f.lounge);
        QCOMPARE(QApplication::focusWidget(), f.tile("Lounge"));

        // Shift+F10 is the usual second way to ask for a context menu, for keyboards without a
        // Menu key.
        press(Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = f.tile("Lounge")->findChild<IconMenu*>();
        QTRY_VERIFY(menu && menu->isVisible());
        QCOMPARE(menu->entries().size(), 2);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!menu || !menu->isVisible());
        // Works only if closing the menu has given the focus back to the list.
        press(Qt::Key_Home);
        QCOMPARE(QApplication::focusWidget(), f.section("Chat")->header());
        // Space acts on the header as Return did and unfolds Chat again, so its tiles are there
        // for the check of names that ends the walk.
        press(Qt::Key_Space);
        QTRY_VERIFY(f.tile("general"));
        OSTRIM_VERIFY_NAMED(f.panel);
    }

    void headerNamesTheServer()
    {
        PaneFixture f;
        // With an id the server list does not hold, there is no name to show and the header keeps
        // its placeholder.
        f.showPane("not-in-the-list");
        QCOMPARE(f.panel->header()->shownName(), QStringLiteral("Loading..."));
        auto* mine = f.show(new ChannelListPanel(f.c, f.serverId), QSize(240, 300));
        QTRY_COMPARE(mine->header()->shownName(), QStringLiteral("Home"));
    }
};

// Widgets, menus and popups need a full QApplication, unlike a test of the session alone.
QTEST_MAIN(ChannelPaneTest)
#include "tst_channel_pane.moc"
