/*
 * Runs the member panel, user menu, profile card and the server, role and webhook dialogs in a
 * real window against a development backend. A test seeds the backend, signs in, shows a view,
 * then clicks, presses keys or calls a view's own slots, and compares three things: what is on
 * screen, which toasts appear, and which requests the backend recorded. Many views replace their
 * widgets when their data changes, so widgets are looked up again after a change, and guarded
 * pointers tell when the old ones are gone. Pictures of the window are saved along the way when a
 * folder is named in the environment.
 */
#include <cstdlib>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QWidgetAction>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/theme/app_theme.h"
#include "features/bots/presentation/webhooks_dialog.h"
#include "features/bots/webhooks_notifier.h"
#include "features/channels/channels_notifier.h"
#include "shared/widgets/lazy_list.h"
#include "features/friends/friends_notifier.h"
#include "features/game_room/game_activity.h"
#include "features/github/presentation/github_webhook_setup.h"
#include "features/people/presentation/user_context_menu.h"
#include "features/people/presentation/user_profile_dialog.h"
#include "features/servers/members_notifier.h"
#include "features/servers/presentation/member_moderation.h"
#include "features/people/presentation/member_tile.h"
#include "features/people/presentation/members_panel.h"
#include "features/servers/presentation/roles_dialog.h"
#include "features/servers/presentation/server_menu.h"
#include "features/servers/roles_notifier.h"
#include "features/servers/selected_server.h"
#include "features/servers/view_fixture.h"
#include "core/a11y_check.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/desktop_checkbox.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/overlay_test_support.h"
#include "tools/devbackend/dev_friends.h"
#include "tools/devbackend/dev_github_repos.h"
#include "tools/devbackend/dev_members.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

// Seeds a server with the account as owner, other as second member and one text channel. Further
// members are added by the tests before signing in, so that they are part of the first load.
struct MembersViewFixture : ostrim::testing::ViewFixture {
    QString serverId;
    QString channelId;
    QStringList userIds; // extra members, in the order they joined

    MembersViewFixture()
    {
        serverId = servers().addServer(account.id, QStringLiteral("Guild"));
        servers().addMember(serverId, other.id);
        channelId = servers().addChannel(serverId, servers().addCategory(serverId, QStringLiteral("Text")),
                                         QStringLiteral("general"));
    }
    dev::MembersModule& rules() { return backend.module<dev::MembersModule>(); }
    // Writes straight into the backend's store and publishes nothing. It must therefore be called
    // before the list is loaded; later changes go through a presence event instead.
    void setStatus(const QString& userId, int status) { backend.store().users[userId].insert("status", status); }
    // Uses the name as the handle and, with its first letter raised, as the display name: "carla"
    // is shown as "Carla". The name must not be empty, as its first letter is taken. The id is
    // also appended to userIds, so the first added user is at index 0.
    QString addUser(const QString& name, int status)
    {
        const auto a = backend.createUser(name + QStringLiteral("@example.com"), name, QStringLiteral("battery staple"),
                                          name.at(0).toUpper() + name.mid(1));
        servers().addMember(serverId, a.id);
        setStatus(a.id, status);
        userIds << a.id;
        return a.id;
    }
    // Looked up at each call, because the tests put dialogs on top of each other and ask again
    // which one is uppermost after a click.
    AppDialog* topDialog() { return test::topDialog(window.window.get()); }
    AppDialogAction* action(AppDialog* dialog, const QString& label) { return test::dialogAction(dialog, label); }
    QStringList toasts() { return test::toastTexts(window.window.get()); }
    // Compares the whole path, so a request for one member is not taken for a request for the
    // list.
    int count(const QString& method, const QString& path) const
    {
        const QList<dev::RecordedRequest> requests = backend.requests();
        return int(std::count_if(requests.cbegin(), requests.cend(),
                                 [&](const dev::RecordedRequest& r) { return r.method == method && r.path == path; }));
    }
    // Shows the panel and waits until its visible area is the list itself, not the one for loading
    // or for an error. The user must be signed in by then. A test that expects a failed load has
    // to build the panel on its own, as this would end the run.
    MembersPanel* showPanel()
    {
        auto* panel = show(new MembersPanel(c, serverId), QSize(260, 520));
        if (!QTest::qWaitFor([panel] { return panel->shownArea() == static_cast<QWidget*>(panel->list()); }, 10000)) {
            qFatal("the members did not show");
        }
        return panel;
    }
    // Gives null when the user has no tile. The tests rely on that to see that a banned member is
    // gone and that one whose kick was refused is still there.
    detail::MemberTile* tileOf(MembersPanel* panel, const QString& userId)
    {
        for (auto* t : panel->tiles()) {
            if (t->member().userId == userId) {
                return t;
            }
        }
        return nullptr;
    }
    // Saves what the window shows when OSTRIM_SHOT_DIR names a folder, in both themes.
    void shot(const QString& name)
    {
        // The check that the controls have names comes before the folder is looked at, so it runs
        // in every test run and not just when pictures are wanted.
        OSTRIM_VERIFY_NAMED(window.window.get());
        const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR");
        if (dir.isEmpty()) {
            return;
        }
        QDir().mkpath(dir);
        for (bool dark : {true, false}) {
            AppTheme::attach(window.window.get(), dark ? HalvoColors::dark() : HalvoColors::light());
            QTest::qWait(120); // the restyle repaints before the picture
            window.window->grab().save(dir + QLatin1Char('/') + name + (dark ? "-dark.png" : "-light.png"));
        }
        // The light theme was the last one attached. Going back to dark lets the rest of the test
        // run on under the theme it is meant to have.
        AppTheme::attach(window.window.get(), HalvoColors::dark());
    }
};

} // namespace

class MembersViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The members are one stop of the Tab chain: the arrows walk them (past the section
    // titles), and Return or the Menu key opens the user menu a right click opens.
    void keyboardWalksTheMembers_data()
    {
        // Keys and modifiers are stored as plain integers in the table and turned back into their
        // Qt types when they are pressed.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    // The Retry of a list that failed to load asks the members again, and they show.
    void aFailedLoadRetriesFromItsError()
    {
        MembersViewFixture f;
        // The failure is used up by one request, so the click on Retry reaches the backend's real
        // answer.
        f.backend.inject({QStringLiteral("GET"), "/servers/" + f.serverId + "/members", 1, 500, R"({"error":"Nope"})"});
        f.signIn();
        auto* panel = f.show(new MembersPanel(f.c, f.serverId), QSize(260, 520));
        ApiErrorView* error = nullptr;
        // The assignment sits inside the polled condition and is made anew at each round. The
        // pointer is tested before it is used, and after the wait it holds the view that met the
        // condition.
        QTRY_VERIFY((error = panel->findChild<ApiErrorView*>()) && error->isVisible() && error->retryButton());
        QCOMPARE(f.count(QStringLiteral("GET"), "/servers/" + f.serverId + "/members"), 1);
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(panel->shownArea() == static_cast<QWidget*>(panel->list()));
        QTRY_COMPARE(panel->tiles().size(), 2);
        QVERIFY(f.tileOf(panel, f.other.id));
        // One failed request and one repeat. A higher count would mean that the panel had also
        // asked by itself.
        QCOMPARE(f.count(QStringLiteral("GET"), "/servers/" + f.serverId + "/members"), 2);
    }

    void keyboardWalksTheMembers()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        MembersViewFixture f;
        // One member online and one offline puts each in a section of its own. A single Down must
        // then pass over the title of the second section to reach the other tile.
        f.setStatus(f.account.id, 1);
        f.setStatus(f.other.id, 0);
        f.signIn();
        // A field ahead of the panel gives Tab a known place to start from, so that one press has
        // to land on the first member.
        auto* before = f.window.add(new QLineEdit);
        MembersPanel* panel = f.showPanel();
        QTRY_COMPARE(panel->tiles().size(), 2);
        before->setFocus(Qt::OtherFocusReason);
        test::press(Qt::Key_Tab);
        detail::MemberTile* first = panel->tiles().at(0);
        QCOMPARE(QApplication::focusWidget(), first);
        QCOMPARE(test::accessible(first)->role(), QAccessible::ListItem);
        // Compares the pixel at x 9 with the one at x 12, both at half the tile's height, and asks
        // for a contrast of at least 3 between the focus mark and what lies beside it.
        QVERIFY(test::markContrast(first, QPoint(9, first->height() / 2), QPoint(12, first->height() / 2)) >= 3.0);
        test::press(Qt::Key_Down);
        detail::MemberTile* second = panel->tiles().at(1);
        QCOMPARE(QApplication::focusWidget(), second);
        QCOMPARE(second->member().userId, f.other.id);
        test::press(Qt::Key(key), Qt::KeyboardModifiers(mods));
        IconMenu* menu = nullptr;
        // The menu is created as a child of the tile it belongs to. Searching there also proves
        // that the second member's menu opened, not the first one's.
        QTRY_VERIFY((menu = second->findChild<IconMenu*>()) && menu->isVisible());
        test::press(Qt::Key_Escape);
        // A closed menu may be deleted or merely hidden, depending on when one looks, so both are
        // accepted.
        QTRY_VERIFY(!second->findChild<IconMenu*>() || !second->findChild<IconMenu*>()->isVisible());
    }

    // A presence change moves the member to its place in the other section, and the counts
    // follow; a section that empties or fills again shows or loses its title.
    void presenceMovesAMemberBetweenTheSections_data()
    {
        // The two lists run in step: at step i the member at who[i] gets the status at status[i].
        // The sections are checked after each step and not just at the end.
        QTest::addColumn<QList<int>>("who");
        QTest::addColumn<QList<int>>("status");
        // Members 0..4 start online, online, offline, online, offline.
        QTest::newRow("one goes online") << QList<int>{2} << QList<int>{1};
        QTest::newRow("one goes offline") << QList<int>{1} << QList<int>{0};
        QTest::newRow("online to idle stays") << QList<int>{3} << QList<int>{2};
        // Three are online at the start. Member 0 leaves, which gives 2 online and 3 offline;
        // member 4 joins, 3 and 2; member 0 returns, 4 and 1.
        QTest::newRow("the first and the last move") << QList<int>{0, 4, 0} << QList<int>{0, 3, 1};
        // After the third step nobody is online: the first title disappears and "OFFLINE — 5"
        // stands alone. The fourth step brings the title back with a count of 1, next to 4
        // offline.
        QTest::newRow("everyone offline, then back") << QList<int>{0, 1, 3, 1} << QList<int>{0, 0, 0, 1};
        QTest::newRow("everyone online") << QList<int>{2, 4} << QList<int>{1, 1};
    }
    void presenceMovesAMemberBetweenTheSections()
    {
        QFETCH(QList<int>, who);
        QFETCH(QList<int>, status);
        MembersViewFixture f;
        f.setStatus(f.account.id, 1);
        f.setStatus(f.other.id, 1);
        f.addUser(QStringLiteral("carla"), 0);
        f.addUser(QStringLiteral("dmitri"), 1);
        f.addUser(QStringLiteral("erin"), 0);
        f.signIn();
        MembersPanel* panel = f.showPanel();
        // The topic has to be delivering before the first change is published, as an event sent
        // too early would be lost.
        f.awaitDelivery(QStringLiteral("server:") + f.serverId);
        // A copy of the order in which the list was loaded. Both sections are expected to keep
        // this order, so it serves as the reference in all steps.
        const MemberList listed = *f.c.read(membersProvider(f.serverId)).valueOrNull();
        // The test's own record of who has which status. It is brought up to date along with each
        // event, and the expected titles and order are worked out from it.
        QHash<QString, int> statuses;
        for (const ServerMemberInfo& m : listed) {
            statuses.insert(m.userId, int(m.status));
        }
        // Turns the numbers in the table into user ids: 0 is the account, 1 is other, and 2 to 4
        // are the users added above.
        const QStringList joined{f.account.id, f.other.id, f.userIds.at(0), f.userIds.at(1), f.userIds.at(2)};
        for (int step = 0; step < who.size(); ++step) {
            const QString user = joined.at(who.at(step));
            statuses[user] = status.at(step);
            f.publishAndSettle(QStringLiteral("server:") + f.serverId, QStringLiteral("presence_update"),
                               {{"user_id", user}, {"status", status.at(step)}});
            QStringList online, offline;
            for (const ServerMemberInfo& m : listed) {
                (statuses.value(m.userId) > 0 ? online : offline) << m.userId;
            }
            QStringList titles;
            // A section without members has no title, so a title is expected only when its list
            // has entries.
            if (!online.isEmpty()) {
                titles << QStringLiteral("ONLINE — %1").arg(online.size());
            }
            if (!offline.isEmpty()) {
                titles << QStringLiteral("OFFLINE — %1").arg(offline.size());
            }
            // Polled, since the panel may follow the event a little later. The tiles are looked at
            // only once the titles are right.
            QTRY_COMPARE(panel->sectionTitles(), titles);
            QStringList order;
            int lastY = -1;
            for (auto* t : panel->tiles()) {
                order << t->member().userId;
                // The tile has to show the new status even when it stays in its section, which the
                // titles and the order could not reveal.
                QCOMPARE(t->member().status, statuses.value(t->member().userId));
                // The tiles must lie below one another in the order they are listed. Starting from
                // -1 lets the first one sit at the very top.
                QVERIFY(t->y() > lastY);
                lastY = t->y();
            }
            QCOMPARE(order, online + offline);
        }
    }

    void paneSectionsAndGames()
    {
        MembersViewFixture f;
        // The statuses are 1, 0, 2, 3 and 0 in the order of joining. Three are above 0 and two are
        // not, which gives the counts in the titles.
        f.setStatus(f.account.id, 1);
        f.setStatus(f.other.id, 0);
        f.addUser(QStringLiteral("carla"), 2);
        f.addUser(QStringLiteral("dmitri"), 3);
        f.addUser(QStringLiteral("erin"), 0);
        f.signIn();
        MembersPanel* panel = f.showPanel();
        QCOMPARE(panel->sectionTitles(), (QStringList{QStringLiteral("ONLINE — 3"), QStringLiteral("OFFLINE — 2")}));
        QStringList order;
        for (auto* t : panel->tiles()) {
            order << t->member().userId;
        }
        // Online members first, then offline ones, each group in the order of joining: account,
        // Carla and Dmitri, then Bo and Erin.
        QCOMPARE(order, (QStringList{f.account.id, f.userIds.at(0), f.userIds.at(1), f.other.id, f.userIds.at(2)}));

        auto& games = f.c.read(gameActivityProvider.ref());
        // Sets the provider's map of users and games directly, so the test is about the tile alone
        // and not about how a game becomes known.
        games.set({{f.userIds.at(0), QStringLiteral("Chess")}});
        QTRY_COMPARE(f.tileOf(panel, f.userIds.at(0))->game(), QStringLiteral("Chess"));
        f.shot(QStringLiteral("members-pane"));
        // Another member's menu carries the moderation group.
        detail::MemberTile* carla = f.tileOf(panel, f.userIds.at(0));
        // The slot takes a position on the screen, so the point inside the tile is converted
        // first.
        carla->_showContextMenu(carla->mapToGlobal(QPoint(20, 10)));
        IconMenu* menu = nullptr;
        QTRY_VERIFY((menu = carla->findChild<IconMenu*>()) && menu->isVisible());
        // The account owns the server, so the entry for kicking has to be offered.
        QVERIFY(menu->actionFor(QStringLiteral("kick")));
        if (!qEnvironmentVariableIsEmpty("OSTRIM_SHOT_DIR")) {
            // A popup menu is a window of its own and does not appear in a picture of the main
            // window, so it is grabbed by itself. The call to shot() above has already made the
            // folder.
            menu->grab().save(qEnvironmentVariable("OSTRIM_SHOT_DIR") + QStringLiteral("/user-menu-dark.png"));
        }
        menu->close();
        // An empty map ends the game again. The tile must drop the text and not keep the last one
        // it showed.
        games.set({});
        QTRY_COMPARE(f.tileOf(panel, f.userIds.at(0))->game(), QString());
    }

    void aConversationWithSomeoneWhoBlockedUsIsRefusedPlainly_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("mouse") << true;
        QTest::newRow("keyboard") << false;
    }
    void aConversationWithSomeoneWhoBlockedUsIsRefusedPlainly()
    {
        QFETCH(bool, byMouse);
        MembersViewFixture f;
        // The block is set by the other user and in the backend only. The client has no sign of it
        // until its request is refused.
        f.backend.module<dev::FriendsModule>().addBlock(f.other.id, f.account.id);
        f.signIn();
        MembersPanel* panel = f.showPanel();
        detail::MemberTile* tile = f.tileOf(panel, f.other.id);
        tile->_showContextMenu(tile->mapToGlobal(QPoint(20, 10)));
        IconMenu* menu = nullptr;
        QTRY_VERIFY((menu = tile->findChild<IconMenu*>()) && menu->isVisible());
        // "Send a message", taken as a user takes it.
        QAction* message = menu->actionFor(QStringLiteral("dm"));
        if (byMouse) {
            const QPoint at = menu->actionGeometry(message).center();
            // The pointer is moved onto the entry first, because a menu marks the entry under the
            // pointer before a click takes it.
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        } else {
            // Walks down until the entry is the active one. The limit of ten keeps an entry that
            // cannot be reached from looping for ever; the comparison after the loop then reports
            // it.
            for (int i = 0; i < 10 && menu->activeAction() != message; ++i) {
                QTest::keyClick(menu, Qt::Key_Down);
            }
            QCOMPARE(menu->activeAction(), message);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("Could not open a DM with this user")));
        // The refusal leaves the user where they were. Going to a conversation that does not exist
        // would show as another location.
        QCOMPARE(f.location(), QStringLiteral("/home"));
        // One request and no repeat: a refusal of this kind is not tried again.
        QCOMPARE(f.count("POST", QStringLiteral("/dms")), 1);
        f.shot(QStringLiteral("dm-refused"));
    }

    void rolePickerSendsOnlyAChange()
    {
        MembersViewFixture f;
        const QString mods = f.rules().addRole(f.serverId, QStringLiteral("Mods"), 0, 3);
        // Given before signing in, so the first load of the list already knows the role and the
        // picker opens with it marked.
        f.rules().giveRole(f.serverId, f.other.id, mods);
        f.signIn();
        MembersPanel* panel = f.showPanel();
        const QString path = QStringLiteral("/servers/") + f.serverId + QStringLiteral("/members/") + f.other.id;

        f.tileOf(panel, f.other.id)->_showRolePicker();
        QTRY_VERIFY(f.topDialog());
        QCOMPARE(f.topDialog()->title(), QStringLiteral("Role for Bo"));
        QList<detail::RoleRadioRow*> rows = f.topDialog()->findChildren<detail::RoleRadioRow*>();
        QStringList labels;
        for (auto* r : rows) {
            // A star is added to the label of the marked row, so that one comparison covers the
            // rows, their order and the marked one.
            labels << r->label() + (r->isMarked() ? QStringLiteral("*") : QString());
        }
        // The default role stands behind "Default" alone.
        QCOMPARE(labels, (QStringList{"Default", "Mods*"}));
        f.shot(QStringLiteral("role-picker"));
        // Chooses the role the member already has. Nothing may be sent and the dialog stays open,
        // which is why it then has to be closed with Cancel.
        rows.at(1)->click();
        f.settle();
        QVERIFY(f.topDialog());
        f.action(f.topDialog(), QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!f.topDialog());
        QCOMPARE(f.count("PATCH", path), 0);

        // Taken before the change, so that a further request for the list can be told from those
        // of the first load.
        const int loads = f.count("GET", QStringLiteral("/servers/") + f.serverId + QStringLiteral("/members"));
        f.tileOf(panel, f.other.id)->_showRolePicker();
        QTRY_VERIFY(f.topDialog());
        // The first row is "Default". Choosing it takes the role away, which is sent as a null
        // role.
        f.topDialog()->findChildren<detail::RoleRadioRow*>().at(0)->click();
        QTRY_COMPARE(f.count("PATCH", path), 1);
        QCOMPARE(f.lastBody("PATCH", path), (QJsonObject{{"role_id", QJsonValue::Null}}));
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("Updated Bo")));
        QTRY_VERIFY(f.count("GET", QStringLiteral("/servers/") + f.serverId + QStringLiteral("/members")) > loads);
    }

    void kickAsksAndTellsAStatusApart()
    {
        MembersViewFixture f;
        const QString cy = f.addUser(QStringLiteral("cy"), 1);
        // The other user has no role here and therefore lacks the right to kick. The refusal comes
        // from the backend once the question has been answered.
        f.signIn(f.other);
        MembersPanel* panel = f.showPanel();
        const QString path = QStringLiteral("/servers/") + f.serverId + QStringLiteral("/members/") + cy;

        // Opens the question directly and not through the user menu, so the test does not depend
        // on which entries that menu offers this user.
        f.tileOf(panel, cy)->_showKickConfirm();
        QTRY_VERIFY(f.topDialog());
        QCOMPARE(f.topDialog()->title(), QStringLiteral("Kick member?"));
        f.action(f.topDialog(), QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!f.topDialog());
        // Cancel must not send anything. The same question is then opened again to be answered
        // with Kick.
        QCOMPARE(f.count("DELETE", path), 0);

        f.tileOf(panel, cy)->_showKickConfirm();
        QTRY_VERIFY(f.topDialog());
        f.action(f.topDialog(), QStringLiteral("Kick"))->click();
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("You don't have permission to kick members")));
        // The kick was refused, so the member is still in the server and the tile must not have
        // been taken away in advance.
        QVERIFY(f.tileOf(panel, cy));
    }

    void banSendsATrimmedReason_data()
    {
        QTest::addColumn<QString>("typed");
        // The column holds a JSON value and not a text, so that a null can be expected and told
        // apart from an empty string.
        QTest::addColumn<QJsonValue>("reason");
        QTest::newRow("word with blanks") << "  spam  " << QJsonValue(QStringLiteral("spam"));
        // Nothing is left of three blanks after trimming. That counts as no reason at all and is
        // sent as null.
        QTest::newRow("blanks only") << "   " << QJsonValue(QJsonValue::Null);
    }
    void banSendsATrimmedReason()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonValue, reason);
        MembersViewFixture f;
        const QString cy = f.addUser(QStringLiteral("cy"), 1);
        f.signIn();
        MembersPanel* panel = f.showPanel();
        f.tileOf(panel, cy)->_showBanConfirm();
        QTRY_VERIFY(f.topDialog());
        QCOMPARE(f.topDialog()->title(), QStringLiteral("Ban member?"));
        f.topDialog()->findChild<QLineEdit*>()->setText(typed);
        f.action(f.topDialog(), QStringLiteral("Ban"))->click();
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("Banned Cy")));
        QCOMPARE(f.lastBody("POST", QStringLiteral("/servers/") + f.serverId + QStringLiteral("/bans")),
                 (QJsonObject{{"user_id", cy}, {"reason", reason}}));
        QVERIFY(f.rules().isBanned(f.serverId, cy));
        // The tile goes when the list has followed the ban, which can be later than the toast,
        // hence the polling.
        QTRY_VERIFY(!f.tileOf(panel, cy));
    }

    void userMenuEntries_data()
    {
        QTest::addColumn<bool>("self");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("changeRole");
        QTest::addColumn<bool>("kickAndBan");
        QTest::addColumn<QStringList>("values");
        const QStringList base{"profile", "dm", "copy_id", "block"};
        // For the user's own entry neither a message nor a block makes sense, and moderation is
        // left out even though all its callbacks are given.
        QTest::newRow("own user, moderation given") << true << false << true << true << QStringList{"profile", "copy_id"};
        QTest::newRow("another user") << false << false << false << false << base;
        QTest::newRow("blocked") << false << true << false << false << QStringList{"profile", "dm", "copy_id", "unblock"};
        // Without a callback for changing the role, the entries for kick and ban do not appear
        // either, although their own callbacks are set.
        QTest::newRow("kick and ban without role change") << false << false << false << true << base;
        QTest::newRow("role change alone") << false << false << true << false << (base + QStringList{"role"});
        QTest::newRow("all moderation") << false << false << true << true << (base + QStringList{"role", "kick", "ban"});
    }
    void userMenuEntries()
    {
        QFETCH(bool, self);
        QFETCH(bool, blocked);
        QFETCH(bool, changeRole);
        QFETCH(bool, kickAndBan);
        QFETCH(QStringList, values);
        // A target starts without callbacks, and an empty one means that the action is not
        // available. The rows that allow moderation fill them in below.
        UserMenuTarget target{QStringLiteral("u"), QStringLiteral("Ann"), std::nullopt, std::nullopt, std::nullopt, {}, {}, {}};
        if (changeRole) {
            target.onChangeRole = [] {};
        }
        if (kickAndBan) {
            target.onKick = [] {};
            target.onBan = [] {};
        }
        // Named with its namespace because the test function has the same name and would hide the
        // free function inside this class.
        const QList<IconMenu::Entry> entries = ostrim::userMenuEntries(target, self, blocked);
        QStringList got;
        for (const IconMenu::Entry& e : entries) {
            // The header and any other entries that are no commands are passed over, so that the
            // values can be compared as one plain list.
            if (e.kind == IconMenu::Entry::Kind::action) {
                got << e.value.toString();
            }
        }
        QCOMPARE(got, values);
        // The target has no username, so the line under the name in the header must be empty.
        QCOMPARE(entries.first().subtitle, QString());
    }

    // Blocking asks first, from the user menu and from the profile card's "More" menu alike:
    // Cancel sends nothing, Block blocks and says so.
    void blockingAsksFirst_data()
    {
        QTest::addColumn<bool>("fromCard");
        QTest::newRow("user menu") << false;
        QTest::newRow("profile card") << true;
    }
    void blockingAsksFirst()
    {
        QFETCH(bool, fromCard);
        MembersViewFixture f;
        f.signIn();
        MembersPanel* panel = f.showPanel();
        detail::ProfileCardLoader* card = nullptr;
        if (fromCard) {
            showUserProfileDialog(f.window.window.get(), f.c, f.other.id, QStringLiteral("Bo"), std::nullopt, f.serverId);
            QTRY_VERIFY((card = f.window.window->findChild<detail::ProfileCardLoader*>()) && card->isVisible());
            // The loader is there before its content has loaded. The buttons of the card are
            // looked for only after this.
            QTRY_VERIFY(!card->isLoading());
            // A dialog named by whose card it is.
            QCOMPARE(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::Dialog);
            QCOMPARE(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name), QStringLiteral("Bo"));
        }
        // Opens the menu as a user does and clicks "Block" in it.
        const auto chooseBlock = [&] {
            // In the card the menu opens from the "More" button with the left button, in the list
            // from the member's tile with the right one.
            QWidget* opener = fromCard ? static_cast<QWidget*>(card->content()->moreButton())
                                       : static_cast<QWidget*>(f.tileOf(panel, f.other.id));
            QTest::mouseClick(opener, fromCard ? Qt::LeftButton : Qt::RightButton, {}, QPoint(10, 10));
            // The menu of an earlier round may still wait for its deletion: only a shown one counts.
            const auto shownMenu = [&]() -> IconMenu* {
                // The search starts at the card itself in the one case and at the tile in the
                // other, since the menu of the card need not be a child of the button that opens
                // it.
                for (IconMenu* m : (fromCard ? static_cast<QWidget*>(card) : opener)->findChildren<IconMenu*>()) {
                    if (m->isVisible()) {
                        return m;
                    }
                }
                return nullptr;
            };
            IconMenu* menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = shownMenu()) != nullptr, 15000);
            QAction* block = menu->actionFor(QStringLiteral("block"));
            QVERIFY(block);
            test::clickMenuEntry(menu, block);
            QTRY_VERIFY(f.topDialog() && f.topDialog()->title() == QStringLiteral("Block Bo?"));
        };
        chooseBlock();
        // A failed check inside the lambda leaves the lambda and not the test. Without this the
        // test would go on and use a dialog that never opened.
        if (QTest::currentTestFailed()) {
            return;
        }
        f.action(f.topDialog(), QStringLiteral("Cancel"))->click();
        // Either no dialog is left or another one is uppermost. Both mean that the question has
        // been closed.
        QTRY_VERIFY(!f.topDialog() || f.topDialog()->title() != QStringLiteral("Block Bo?"));
        f.settle();
        // Read after settling, so that a request sent in spite of the Cancel would have been
        // recorded by now.
        QCOMPARE(f.count("POST", QStringLiteral("/friends/block")), 0);
        QVERIFY(f.toasts().isEmpty());

        // The same path a second time, now answered with Block. The count of one below therefore
        // belongs to this round alone.
        chooseBlock();
        if (QTest::currentTestFailed()) {
            return;
        }
        f.action(f.topDialog(), QStringLiteral("Block"))->click();
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("Blocked Bo")));
        QCOMPARE(f.count("POST", QStringLiteral("/friends/block")), 1);
        QCOMPARE(f.lastBody("POST", QStringLiteral("/friends/block")), (QJsonObject{{"user_id", f.other.id}}));
    }

    // A user known by name alone: the menu's header holds the name, centred, with no line
    // under it.
    void userMenuHeaderWithoutUsername_data()
    {
        // The column cannot hold an absent value, so "-" stands for one. That keeps it apart from
        // a username that is present but empty.
        QTest::addColumn<QString>("username"); // "-": none
        QTest::newRow("no username") << "-";
        QTest::newRow("an empty one") << "";
        QTest::newRow("a username") << "bo";
    }
    void userMenuHeaderWithoutUsername()
    {
        QFETCH(QString, username);
        MembersViewFixture f;
        f.signIn();
        // A fixed size makes sure that the click at 10, 10 falls on the label.
        auto* face = new QLabel(QStringLiteral("Bo"));
        face->setFixedSize(60, 24);
        auto* target = f.show(new UserContextMenuTarget(f.c, f.other.id, QStringLiteral("Bo"),
                                                        username == u"-" ? std::nullopt : std::optional(username),
                                                        std::nullopt, face),
                              QSize(60, 24));
        QTest::mouseClick(face, Qt::RightButton, {}, QPoint(10, 10));
        IconMenu* menu = nullptr;
        QTRY_VERIFY((menu = target->findChild<IconMenu*>()) && menu->isVisible());
        // An empty username is treated like none: a lone "@" in the header would be the result
        // otherwise.
        const bool handle = username != u"-" && !username.isEmpty();
        QCOMPARE(menu->entries().first().label, QStringLiteral("Bo"));
        QCOMPARE(menu->entries().first().subtitle, handle ? QStringLiteral("@bo") : QString());
        // Where the header puts ink: one centred line without a handle, two lines with one.
        auto* header = qobject_cast<QWidgetAction*>(menu->actions().first())->defaultWidget();
        // Drawn into an image so that the position of the text itself can be measured, which the
        // geometry of the labels would not tell.
        const QImage image = header->grab().toImage();
        // The upper right corner is taken as the background colour. Every pixel that differs from
        // it counts as ink.
        const QRgb background = image.pixel(image.width() - 1, 0);
        int top = -1;
        int bottom = -1;
        // Goes through the rows from top to bottom. The first row with ink sets top and is then
        // kept, while each later one moves bottom on; one such pixel settles a row, so the rest of
        // it is skipped.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }
        }
        // Both values are still -1 if the header was blank, and the measurements below would then
        // mean nothing.
        QVERIFY(top >= 0);
        const int middle = (top + bottom) / 2;
        if (handle) {
            // Two lines take up more than half of the height. In a header 40 pixels high, ink from
            // row 6 to row 33 spans 27, which is more than 20.
            QVERIFY2(bottom - top > image.height() / 2, qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
        } else {
            // A single line must be centred to within 2 pixels and span less than half of the
            // height. With 40 pixels, ink from 14 to 26 has its middle at 20 and spans 12.
            QVERIFY2(std::abs(middle - image.height() / 2) <= 2 && bottom - top < image.height() / 2,
                     qPrintable(QStringLiteral("%1..%2 of %3").arg(top).arg(bottom).arg(image.height())));
        }
        menu->close();
    }

    void profileCardDerivation_data()
    {
        // The first four columns describe the user and the member record that go in, the last four
        // what the card has to make of them. The profile itself has the status 1 in all rows.
        QTest::addColumn<bool>("self");
        QTest::addColumn<qint64>("memberStatus"); // -1: no member record
        QTest::addColumn<QString>("roleId");
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("roleName");
        QTest::addColumn<bool>("addFriend");
        QTest::addColumn<bool>("handle");
        QTest::newRow("another user") << false << qint64(-1) << "" << "ann7" << 1 << "" << true << true;
        QTest::newRow("own card") << true << qint64(-1) << "" << "ann7" << 1 << "" << false << true;
        // The member record says 3 and the profile 1; the record is preferred. Its role is an
        // ordinary one and so appears by name.
        QTest::newRow("member status wins") << false << qint64(3) << "mods" << "ann7" << 3 << "Mods" << true << true;
        // A 7 is no known status. It is not shown and not taken for offline either: the card goes
        // back to the 1 of the profile.
        QTest::newRow("status out of range keeps the profile's") << false << qint64(7) << "" << "ann7" << 1 << "" << true
                                                                 << true;
        // The member does have a role here, but it is the default one, which says nothing about
        // them and is left out.
        QTest::newRow("default role shows no pill") << false << qint64(1) << "base" << "ann7" << 1 << "" << true << true;
        // Without a username there is no handle to show, and adding the user as a friend is not
        // offered either.
        QTest::newRow("no username, no lone @") << false << qint64(-1) << "" << "" << 1 << "" << false << false;
    }
    void profileCardDerivation()
    {
        QFETCH(bool, self);
        QFETCH(qint64, memberStatus);
        QFETCH(QString, roleId);
        QFETCH(QString, username);
        QFETCH(int, status);
        QFETCH(QString, roleName);
        QFETCH(bool, addFriend);
        QFETCH(bool, handle);
        // The profile's own display name is empty, so the card has to use the name that was handed
        // in with the facts.
        UserProfile profile = UserProfile::fromJson(
            QJsonObject{{"id", "u"}, {"username", username}, {"display_name", ""}, {"status", 1}});
        QList<ServerMemberInfo> members;
        if (memberStatus >= 0) {
            // The record is read from JSON as an answer would be. An empty text in the table
            // becomes a null role, that is, a member without one.
            members << ServerMemberInfo::fromJson(
                QJsonObject{{"user_id", "u"}, {"status", memberStatus}, {"role_id", roleId.isEmpty() ? QJsonValue() : roleId}});
        }
        RolesPayload roles;
        // The last value of each role marks the default one. It is true for "base", which is what
        // keeps that role off the card.
        roles.roles = {{"mods", "Mods", QStringLiteral("#3366CC"), 0, 2, false}, {"base", "@everyone", {}, 0, 0, true}};
        ProfileCardFacts facts;
        facts.userId = QStringLiteral("u");
        facts.displayName = QStringLiteral("Ann");
        // The facts hold pointers to the local profile, members and roles, so these have to live
        // until the card has been derived.
        facts.profile = &profile;
        facts.loading = false;
        // The card counts as the user's own when both ids are equal. There is then no button for a
        // message and none for adding a friend.
        facts.signedInUserId = self ? QStringLiteral("u") : QStringLiteral("me");
        // No member record means a null pointer and not an empty list, as for a card opened
        // outside a server.
        facts.members = memberStatus >= 0 ? &members : nullptr;
        facts.roles = &roles;
        const ProfileCardFields card = deriveProfileCard(facts);
        QCOMPARE(card.displayName, QStringLiteral("Ann"));
        // An absent status is read as offline. None of the rows expects that, so a status that got
        // lost would fail here.
        QCOMPARE(int(card.status.value_or(UserStatus::offline)), status);
        QCOMPARE(card.roleName.value_or(QString()), roleName);
        QCOMPARE(card.canAddFriend, addFriend);
        QCOMPARE(card.username.has_value(), handle);
        QCOMPARE(card.canMessage, !self);
    }

    void profileCardShows()
    {
        MembersViewFixture f;
        f.setStatus(f.other.id, 2);
        f.signIn();
        // A small plain widget brings the window up, since the card is opened over a window and
        // not over a view of its own.
        f.show(new QWidget, QSize(10, 10));
        showUserProfileDialog(f.window.window.get(), f.c, f.other.id, QStringLiteral("Bo"), std::nullopt, f.serverId);
        QTRY_VERIFY(f.window.window->findChild<detail::ProfileCardLoader*>());
        QTRY_VERIFY(!f.window.window->findChild<detail::ProfileCardLoader*>()->isLoading());
        detail::UserProfileCardContent* card = f.window.window->findChild<detail::ProfileCardLoader*>()->content();
        // The two users share one server, so there is one tile. Its label is made of the first two
        // letters of "Guild", in capitals.
        QCOMPARE(card->tileLabels(), QStringList{QStringLiteral("GU")});
        const QList<QWidget*> parts = card->findChildren<QWidget*>();
        // The tile has no accessor of its own here and is found by its tooltip, which holds the
        // name of the server.
        auto tile = std::find_if(parts.begin(), parts.end(), [](QWidget* w) { return w->toolTip().contains(u"Guild"); });
        QVERIFY(tile != parts.end());
        // The row of tiles must make room for them.
        QTRY_VERIFY((*tile)->parentWidget()->height() >= 24);
        f.shot(QStringLiteral("profile-card"));
    }

    // The card is built anew whenever what it shows changes (a friends list, a member's
    // status): a keyboard user on one of its buttons stays on that button, or, when the
    // change took the button away, stays in the card.
    void profileCardKeepsTheFocusThroughAChange_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("press"); // Space on it (the change it makes takes it away)
        QTest::addColumn<QString>("after"); // the button focused after the change; empty: any in the card
        QTest::newRow("More, the friends list reloaded") << "More" << false << "More";
        // Adding the friend takes the button away, so there is no button of that name to return
        // to. The empty text asks only for the focus to be somewhere in the card.
        QTest::newRow("Add friend, pressed") << "Add friend" << true << "";
    }
    void profileCardKeepsTheFocusThroughAChange()
    {
        QFETCH(QString, button);
        QFETCH(bool, press);
        QFETCH(QString, after);
        MembersViewFixture f;
        f.signIn();
        f.show(new QWidget, QSize(10, 10));
        showUserProfileDialog(f.window.window.get(), f.c, f.other.id, QStringLiteral("Bo"), std::nullopt, f.serverId);
        detail::ProfileCardLoader* card = nullptr;
        QTRY_VERIFY((card = f.window.window->findChild<detail::ProfileCardLoader*>()) && card->isVisible());
        QTRY_VERIFY(!card->isLoading() && card->content()->addFriendButton() && card->content()->isVisible());
        // Lets changes that are still on their way go through first. One of them could replace the
        // card after the button has been looked up.
        f.settle();
        QWidget* target = button == u"More" ? card->content()->moreButton() : card->content()->addFriendButton();
        QCOMPARE(target->accessibleName(), button);
        // Reached with Tab and not by setting the focus, so that it counts as focus from the
        // keyboard. The check of the focus ring at the end depends on it. Up to 40 stops are
        // allowed.
        QVERIFY(test::tabTo(target, 40));
        // A guarded pointer becomes null when the card's content is deleted. That is how the test
        // knows that the card has really been built anew.
        QPointer<detail::UserProfileCardContent> before = card->content();
        if (press) {
            test::press(Qt::Key_Space);
        } else {
            // Loading the friends list again changes nothing about this user, but it is enough to
            // have the card rebuilt.
            f.c.read(friendsProvider.ref()).refresh();
        }
        QTRY_VERIFY(!before);
        // The new card takes the focus once it is built.
        QTRY_VERIFY2(QApplication::focusWidget() && card->content()->isAncestorOf(QApplication::focusWidget()),
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        QWidget* focused = QApplication::focusWidget();
        if (!after.isEmpty()) {
            QCOMPARE(focused->accessibleName(), after);
        }
        QVERIFY(test::showsFocusRing(focused)); // still marked as the keyboard's
        // The name of the picture is the part of the row's name before the comma, with blanks
        // turned into dashes: "Add friend, pressed" gives "Add-friend".
        f.shot(QStringLiteral("profile-card-focus-") + QString(QTest::currentDataTag()).section(QLatin1Char(','), 0, 0).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // The roles editor is built anew at every tick, choice and load, the webhook rows at every
    // change of the list or the channels: the keyboard stays on the control it was on.
    void rebuiltDialogBodiesKeepTheFocus_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("roles: a permission ticked") << "tick";
        QTest::newRow("roles: another role chosen") << "choose";
        QTest::newRow("roles: the name field through a load") << "load";
        QTest::newRow("webhooks: the channels reloaded") << "channels";
    }
    void rebuiltDialogBodiesKeepTheFocus()
    {
        QFETCH(QString, change);
        MembersViewFixture f;
        // Two roles besides the default one, so that there is another role to choose and the first
        // one has something to be edited.
        f.rules().addRole(f.serverId, QStringLiteral("Mods"), dev::MembersModule::kKickMembers, 10, QStringLiteral("#3366CC"));
        f.rules().addRole(f.serverId, QStringLiteral("Helpers"), 0, 5, QStringLiteral("#33CC66"));
        f.signIn();
        f.show(new QWidget, QSize(10, 10));
        // The control the keyboard is on, and the one that must have the focus once the change
        // is through (the same control of the new area).
        std::function<QWidget*()> control;
        detail::RolesDialogBody* body = nullptr;
        if (change == QLatin1String("channels")) {
            // Two webhooks are needed: with one row the test could not tell whether the focus went
            // back to the right row or just to the first.
            syncWait(f.c.read(webhooksProvider(f.serverId)).create(f.channelId, QStringLiteral("Bot")));
            syncWait(f.c.read(webhooksProvider(f.serverId)).create(f.channelId, QStringLiteral("Deploys")));
            showWebhooksDialog(f.window.window.get(), f.c, f.serverId);
            detail::WebhookList* list = nullptr;
            QTRY_VERIFY((list = f.window.window->findChild<detail::WebhookList*>()) && list->shown() == u"rows");
            // The channels have to be there before the rows are looked at, since their arrival
            // rebuilds the rows once more.
            QTRY_VERIFY(f.c.read(channelsProvider(f.serverId)).state().isData());
            // The rows are built anew as the channels arrive, and then name the channel.
            QTRY_VERIFY(list->rowTexts().size() == 2 &&
                        list->rowTexts().filter(QStringLiteral(" #general")).size() == 2);
            control = [list]() -> QWidget* {
                QList<detail::IconButton*> bins;
                for (auto* b : list->findChildren<detail::IconButton*>()) {
                    if (b->isVisible()) {
                        bins << b;
                    }
                }
                // Anything but two visible bins means that the rows are being replaced. Null then
                // keeps the caller waiting instead of giving it a bin of the wrong row.
                return bins.size() == 2 ? bins.last() : nullptr; // the second row's bin
            };
        } else {
            showRolesDialog(f.window.window.get(), f.c, f.serverId);
            QTRY_VERIFY((body = f.window.window->findChild<detail::RolesDialogBody*>()) && body->shown() == u"roles");
            QTRY_VERIFY(body->saveButton());
            // Loads that are still under way would rebuild the editor, and the control looked up
            // below would be gone before the keyboard reached it.
            f.settle();
            if (change == QLatin1String("tick")) {
                control = [body]() -> QWidget* {
                    for (DesktopCheckbox* r : body->permissionRows()) {
                        if (r->label() == u"Kick members") {
                            return r;
                        }
                    }
                    return nullptr;
                };
            } else if (change == QLatin1String("choose")) {
                // The last row is a different role from the one the editor opens with. Null is
                // given while the rows are not there yet.
                control = [body]() -> QWidget* { return body->roleRows().size() >= 2 ? body->roleRows().last() : nullptr; };
            } else {
                control = [body]() -> QWidget* { return body->nameField(); };
            }
        }
        QWidget* focused = control();
        QVERIFY(focused);
        // The focus must come from the keyboard, as the ring that is checked at the end is a mark
        // of keyboard focus.
        QVERIFY(test::tabTo(focused, 40));
        QPointer<QWidget> before = focused;
        if (change == QLatin1String("tick") || change == QLatin1String("choose")) {
            // Space ticks the box or chooses the role. The wait then ends when the old control has
            // been deleted, that is, when the editor has been rebuilt.
            test::press(Qt::Key_Space);
            QTRY_VERIFY(!before);
        } else if (change == QLatin1String("load")) {
            f.c.read(rolesProvider(f.serverId)).refresh();
            // Compared without waiting: the loading area has to appear at once, which takes the
            // name field off the screen while the focus is on it.
            QCOMPARE(body->shown(), QStringLiteral("loading"));
            QTRY_COMPARE(body->shown(), QStringLiteral("roles"));
        } else {
            // The webhooks stay the same here. Only the names of their channels are loaded again,
            // and that alone is enough to replace the rows.
            f.c.invalidate(channelsProvider(f.serverId));
            QTRY_VERIFY(!before);
        }
        // The new area takes the focus once it is built.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() == control());
        QWidget* now = QApplication::focusWidget();
        // The ring is asked for on the box, the role row and the bin; the name field is left out
        // of this check.
        if (change != QLatin1String("load")) {
            QVERIFY(test::showsFocusRing(now));
        }
        if (change == QLatin1String("choose")) {
            // The last row was chosen with the keyboard, so the editor must now be on the last
            // role of the list.
            QCOMPARE(body->selectedId(), f.c.read(rolesProvider(f.serverId)).valueOrNull()->roles.last().id);
        }
    }

    void rolesDialogKeepsEditsThroughALoad()
    {
        MembersViewFixture f;
        f.rules().addRole(f.serverId, QStringLiteral("Mods"), dev::MembersModule::kKickMembers, 10, QStringLiteral("#3366CC"));
        f.signIn();
        f.show(new QWidget, QSize(10, 10));
        showRolesDialog(f.window.window.get(), f.c, f.serverId);
        QTRY_VERIFY(f.window.window->findChild<detail::RolesDialogBody*>());
        auto* body = f.window.window->findChild<detail::RolesDialogBody*>();
        QTRY_COMPARE(body->shown(), QStringLiteral("roles"));
        QTRY_VERIFY(body->saveButton());
        // The dialog opens with "Mods" chosen. It is not the default role, so it can be deleted,
        // and Save stays disabled as long as nothing differs from what was loaded.
        QCOMPARE(body->nameField()->text(), QStringLiteral("Mods"));
        QVERIFY(body->deleteButton());
        QVERIFY(!body->saveButton()->isEnabled());
        f.shot(QStringLiteral("roles-dialog"));

        body->nameField()->setText(QStringLiteral("Moderators"));
        QVERIFY(body->saveButton()->isEnabled());
        // Ticking the administrator row: every other row shows ticked and cannot change.
        QList<DesktopCheckbox*> rows = body->permissionRows();
        // Found by its label and clicked once. The tick rebuilds the editor, so neither this list
        // nor the row may be used after the click.
        auto admin = std::find_if(rows.begin(), rows.end(), [](DesktopCheckbox* r) { return r->label() == u"Administrator"; });
        QVERIFY(admin != rows.end());
        (*admin)->click();
        QTRY_VERIFY(body->adminNoteShown());
        // Kept to compare with after the load. Together with the changed name this gives two edits
        // of different kinds that both have to survive.
        const qint64 bits = *body->editedBits();
        f.shot(QStringLiteral("roles-dialog-admin"));

        // The load brings the role as the backend still has it, with the old name and rights.
        // Filling the editor from it without care would throw the edits away.
        f.c.read(rolesProvider(f.serverId)).refresh();
        QCOMPARE(body->shown(), QStringLiteral("loading"));
        QTRY_COMPARE(body->shown(), QStringLiteral("roles"));
        QCOMPARE(body->nameField()->text(), QStringLiteral("Moderators"));
        QCOMPARE(*body->editedBits(), bits);
        QVERIFY(body->saveButton()->isEnabled());

        body->saveButton()->click();
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("Saved Moderators")));
        // What was saved is now what is stored, so there is nothing left to save. The button is
        // looked up again and tested for null because saving rebuilds the editor.
        QTRY_VERIFY(body->saveButton() && !body->saveButton()->isEnabled());
    }

    void rolesDialogAsksBeforeDiscardingEdits_data()
    {
        // "leave" says how the dialog is left: by a key, by its close button or by the button of
        // that name. "answer" is what the question gets, and it is empty where no question is
        // expected.
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("answer");
        QTest::newRow("no edits: Escape leaves at once") << false << "escape" << "";
        QTest::newRow("edits: Escape, then keep editing") << true << "escape" << "Cancel";
        QTest::newRow("edits: Escape, then Escape again") << true << "escape" << "escape";
        QTest::newRow("edits: Escape, then discard") << true << "escape" << "Discard";
        QTest::newRow("edits: the close button, then discard") << true << "close" << "Discard";
        QTest::newRow("edits: Done, then keep editing") << true << "Done" << "Cancel";
    }
    // Leaving the roles dialog with edits not saved asks first, as a desktop application does:
    // keeping on editing leaves the dialog and its edits as they were, discarding closes it
    // without a word to the server.
    void rolesDialogAsksBeforeDiscardingEdits()
    {
        QFETCH(bool, edited);
        QFETCH(QString, leave);
        QFETCH(QString, answer);
        MembersViewFixture f;
        f.rules().addRole(f.serverId, QStringLiteral("Mods"), dev::MembersModule::kKickMembers, 10, QStringLiteral("#3366CC"));
        f.signIn();
        f.show(new QWidget, QSize(10, 10));
        showRolesDialog(f.window.window.get(), f.c, f.serverId);
        detail::RolesDialogBody* body = nullptr;
        QTRY_VERIFY((body = f.window.window->findChild<detail::RolesDialogBody*>()) && body->shown() == u"roles");
        QTRY_VERIFY(body->saveButton());
        // Kept so that the question, which opens on top, can be told from the roles dialog itself.
        AppDialog* roles = f.topDialog();
        QVERIFY(roles);
        // The focus is in the field, so Escape is pressed where a user would press it while typing
        // and has to find its way from there to the dialog.
        body->nameField()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(body->nameField()->hasFocus());
        if (edited) {
            // Selects the whole text first, so that what is typed replaces the old name and is not
            // added to it.
            QTest::keyClick(body->nameField(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(body->nameField(), QStringLiteral("Moderators"));
            QCOMPARE(body->nameField()->text(), QStringLiteral("Moderators"));
        }
        if (leave == QLatin1String("escape")) {
            test::press(Qt::Key_Escape);
        } else if (leave == QLatin1String("close")) {
            QTest::mouseClick(roles->closeButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(f.action(roles, leave), Qt::LeftButton);
        }
        if (!edited) {
            // Nothing has been edited, so no question may come in between: no dialog at all is
            // left.
            QTRY_VERIFY(!f.topDialog());
            return;
        }
        QTRY_VERIFY(f.topDialog() && f.topDialog() != roles);
        QCOMPARE(f.topDialog()->title(), QStringLiteral("Discard unsaved changes?"));
        f.shot(QStringLiteral("roles-discard"));
        if (answer == QLatin1String("escape")) {
            // Escape in the question means to go on editing, the same as Cancel. It must close the
            // question alone and not the dialog below it as well.
            test::press(Qt::Key_Escape);
        } else {
            QTest::mouseClick(f.action(f.topDialog(), answer), Qt::LeftButton);
        }
        if (answer == QLatin1String("Discard")) {
            // Discarding closes the question and the roles dialog together.
            QTRY_VERIFY(!f.topDialog());
        } else {
            QTRY_COMPARE(f.topDialog(), roles);
            // The typed name is still there and can still be saved, so the question changed
            // nothing about the editor.
            QCOMPARE(body->nameField()->text(), QStringLiteral("Moderators"));
            QVERIFY(body->saveButton()->isEnabled());
        }
        f.settle();
        // Neither the answer nor the leaving may have saved anything. Settling first gives a late
        // request the time to be recorded.
        QCOMPARE(f.backend.count(QStringLiteral("PATCH"), QStringLiteral("/roles/")), 0);
    }

    void leaveGoesHomeAndFailureIsTold_data()
    {
        // The owner of a server can delete it, while another member can leave it. The same dialog
        // serves both, with the wording and the request that belong to each.
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("fails");
        QTest::newRow("left") << false << false;
        QTest::newRow("refused") << false << true;
        QTest::newRow("owner deletes") << true << false;
    }
    void leaveGoesHomeAndFailureIsTold()
    {
        QFETCH(bool, owner);
        QFETCH(bool, fails);
        MembersViewFixture f;
        f.signIn(owner ? f.account : f.other);
        const QString verb = owner ? QStringLiteral("Delete") : QStringLiteral("Leave");
        const QList<Server> list = f.loadedServers();
        // Both users belong to the server, so it is in the list whichever of them has signed in.
        const Server server = *std::find_if(list.begin(), list.end(), [&](const Server& s) { return s.id == f.serverId; });
        // The server is selected and the location is not the home page at the start. Only so can
        // one see that leaving changes both and that a failure changes neither.
        f.c.read(selectedServerIdProvider.ref()).set(f.serverId);
        f.router->go(QStringLiteral("/friends"));
        f.show(new QWidget, QSize(10, 10));
        if (fails) {
            // The failure is tied to the path for leaving. The owner's request goes to the
            // server's own path and would not meet it.
            f.backend.inject({.method = "DELETE", .pathContains = QStringLiteral("/leave")});
        }
        showLeaveOrDeleteDialog(f.window.window.get(), f.c, server);
        QTRY_VERIFY(f.topDialog());
        QCOMPARE(f.topDialog()->title(), verb + QStringLiteral(" Server"));
        QStringList texts;
        for (auto* l : f.topDialog()->body()->findChildren<QLabel*>()) {
            texts << l->text();
        }
        // The body of the dialog can be the label itself. findChildren looks only below the widget
        // it is called on, so that case is handled apart.
        if (auto* l = qobject_cast<QLabel*>(f.topDialog()->body())) {
            texts << l->text();
        }
        QVERIFY(texts.contains(QStringLiteral("Are you sure you want to ") + verb + QStringLiteral(" \"Guild\"?")));
        if (!owner) {
            f.shot(QStringLiteral("leave-dialog"));
        }
        f.action(f.topDialog(), verb)->click();
        if (fails) {
            QTRY_VERIFY(!f.toasts().isEmpty());
            // The server has not been left, so the page and the selection stay as they were and
            // the toast is the one thing that changes.
            QCOMPARE(f.location(), QStringLiteral("/friends"));
            QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::optional<QString>(f.serverId));
        } else {
            QTRY_COMPARE(f.location(), QStringLiteral("/home"));
            QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::nullopt);
            // The owner's DELETE goes to the server, a member's to "/leave" below it. A wrong path
            // here could delete a server that someone merely wanted to leave.
            QCOMPARE(f.count("DELETE", QStringLiteral("/servers/") + f.serverId + (owner ? "" : "/leave")), 1);
        }
    }

    void settingsSendsATrimmedName()
    {
        MembersViewFixture f;
        f.signIn();
        const QList<Server> list = f.loadedServers();
        const Server server = *std::find_if(list.begin(), list.end(), [&](const Server& s) { return s.id == f.serverId; });
        f.show(new QWidget, QSize(10, 10));
        showServerSettingsDialog(f.window.window.get(), f.c, server);
        QTRY_VERIFY(f.topDialog());
        auto* field = f.topDialog()->findChild<QLineEdit*>();
        QCOMPARE(field->text(), QStringLiteral("Guild"));
        // A name of blanks is empty after trimming. Save then sends nothing, and the dialog stays
        // open so that the name can be put right.
        field->setText(QStringLiteral("   "));
        f.action(f.topDialog(), QStringLiteral("Save"))->click();
        f.settle();
        QVERIFY(f.topDialog());
        QCOMPARE(f.count("PATCH", QStringLiteral("/servers/") + f.serverId), 0);
        field->setText(QStringLiteral("  Hall  "));
        f.action(f.topDialog(), QStringLiteral("Save"))->click();
        QTRY_VERIFY(!f.topDialog());
        // The blanks around the name are taken off before it is sent; those two in front and
        // behind must not reach the backend.
        QCOMPARE(f.lastBody("PATCH", QStringLiteral("/servers/") + f.serverId), (QJsonObject{{"name", "Hall"}}));
        // The list of servers follows the renaming a little later. The user has one server, so the
        // last entry is the renamed one.
        QTRY_COMPARE(f.loadedServers().last().name, QStringLiteral("Hall"));
    }

    // The settings name the repositories as many as there are, and their cards reach the
    // dialog's right edge as the name field does.
    void settingsListTheLinkedRepositories_data()
    {
        QTest::addColumn<QStringList>("repositories");
        QTest::addColumn<QString>("caption");
        QTest::newRow("one") << QStringList{"o/desktop"} << "LINKED REPOSITORY";
        QTest::newRow("two") << QStringList{"o/desktop", "o/backend"} << "LINKED REPOSITORIES";
    }
    void settingsListTheLinkedRepositories()
    {
        QFETCH(QStringList, repositories);
        QFETCH(QString, caption);
        MembersViewFixture f;
        for (const QString& repo : repositories) {
            // Linked in the backend before signing in. The dialog then finds them with its own
            // request when it opens.
            f.backend.module<dev::GitHubReposModule>().bind(f.serverId, repo, f.channelId, {"push"});
        }
        f.signIn();
        const QList<Server> list = f.loadedServers();
        const Server server = *std::find_if(list.begin(), list.end(), [&](const Server& s) { return s.id == f.serverId; });
        f.show(new QWidget, QSize(900, 700));
        // The repositories come after the dialog has been laid out.
        dev::Injection late;
        late.method = QStringLiteral("GET");
        late.pathContains = QStringLiteral("/github/webhooks/");
        // With status 0 the real answer is sent, held back by the delay below. The dialog is thus
        // on screen before the cards arrive and has to make room for them.
        late.status = 0;
        late.delayMs = 200;
        f.backend.inject(late);
        showServerSettingsDialog(f.window.window.get(), f.c, server);
        QTRY_VERIFY(f.topDialog());
        GitHubWebhookSetup* panel = nullptr;
        // The panel exists before its repositories do, so the end of its loading is waited for as
        // well.
        QTRY_VERIFY((panel = f.topDialog()->findChild<GitHubWebhookSetup*>()) && !panel->isLoading());
        QStringList captions;
        for (auto* label : f.topDialog()->findChildren<detail::TextLabel*>()) {
            // The beginning is common to the singular and the plural form. A caption in the wrong
            // form, or a second one, is therefore caught by the comparison instead of being
            // overlooked.
            if (label->text().startsWith(QStringLiteral("LINKED "))) {
                captions << label->text();
            }
        }
        QCOMPARE(captions, QStringList{caption});
        // The cards have just been added. Positions read before the layouts have run would be
        // those of the dialog without them.
        test::settleLayouts();
        auto* name = f.topDialog()->findChild<QLineEdit*>();
        // The right edge of the field in the coordinates of the dialog: a field that starts at 24
        // and is 400 wide ends at 424. Mapping is needed because the field and the panel may have
        // different parents.
        const int fieldRight = name->mapTo(f.topDialog(), QPoint(name->width(), 0)).x();
        QCOMPARE(panel->mapTo(f.topDialog(), QPoint(panel->width(), 0)).x(), fieldRight);
        // Both could end at the same place and still be too narrow. At most 24 pixels may
        // therefore be left between the field and the edge of the dialog.
        QVERIFY2(f.topDialog()->width() - fieldRight <= 16 + 8,
                 qPrintable(QStringLiteral("%1 of %2").arg(fieldRight).arg(f.topDialog()->width())));
        f.shot(QStringLiteral("server-settings-") + QString::number(repositories.size()));
    }

    void serverMenuAndInvite()
    {
        MembersViewFixture f;
        f.signIn();
        f.loadedServers();
        auto* header = f.show(new QWidget, QSize(240, 48));
        showServerMenu(header, f.c, f.serverId);
        IconMenu* menu = nullptr;
        QTRY_VERIFY((menu = header->findChild<IconMenu*>()) && menu->isVisible());
        // The account owns the server, so the last entry is for deleting it and not for leaving
        // it.
        QCOMPARE(menu->entries().last().label, QStringLiteral("Delete Server"));
        if (!qEnvironmentVariableIsEmpty("OSTRIM_SHOT_DIR")) {
            const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR");
            menu->grab().save(dir + QStringLiteral("/server-menu-dark.png"));
        }
        // Triggered directly, as this part is about the dialog the entry opens and not about how
        // the menu is operated.
        menu->actionFor(QStringLiteral("invite"))->trigger();
        QTRY_VERIFY(f.topDialog());
        QCOMPARE(f.topDialog()->title(), QStringLiteral("Invite People"));
        f.shot(QStringLiteral("invite-dialog"));
        f.action(f.topDialog(), QStringLiteral("Close"))->click();
        QTRY_VERIFY(!f.topDialog());

        // Opened directly and without anything to pass on. The button in the body is still there
        // but must be disabled.
        showInviteDialog(f.window.window.get(), QString());
        QTRY_VERIFY(f.topDialog());
        QList<detail::IconButton*> buttons = f.topDialog()->body()->findChildren<detail::IconButton*>();
        QCOMPARE(buttons.size(), 1);
        QVERIFY(!buttons.first()->isEnabled());
    }

    void webhooksCreateShowOnceAndDelete()
    {
        MembersViewFixture f;
        // A server whose one channel is for voice. A webhook needs a text channel to post to, so
        // none can be made here.
        const QString voiceOnly = f.servers().addServer(f.account.id, QStringLiteral("Voice"));
        f.servers().addChannel(voiceOnly, f.servers().addCategory(voiceOnly, QStringLiteral("V")), QStringLiteral("Lobby"),
                               QStringLiteral("voice"));
        f.signIn();
        f.show(new QWidget, QSize(10, 10));

        showWebhooksDialog(f.window.window.get(), f.c, voiceOnly);
        QTRY_VERIFY(f.window.window->findChild<detail::WebhookList*>());
        auto* voiceList = f.window.window->findChild<detail::WebhookList*>();
        QTRY_COMPARE(voiceList->shown(), QStringLiteral("empty"));
        // The decision is made from the loaded channels. Asking before they are there could not
        // tell a server without text channels from one that is still loading.
        QTRY_VERIFY(f.c.read(channelsProvider(voiceOnly)).state().isData());
        voiceList->_create();
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("This server has no text channels")));
        // The first dialog is closed before the next one opens, so that the lookups below find the
        // list of the right server.
        f.action(f.topDialog(), QStringLiteral("Close"))->click();
        QTRY_VERIFY(!f.topDialog());

        showWebhooksDialog(f.window.window.get(), f.c, f.serverId);
        QTRY_VERIFY(f.topDialog());
        auto* list = f.topDialog()->findChild<detail::WebhookList*>();
        QTRY_VERIFY(f.c.read(channelsProvider(f.serverId)).state().isData());
        QTRY_COMPARE(list->shown(), QStringLiteral("empty"));
        list->_create();
        // The form opens on top of the webhooks dialog, so the uppermost title is what changes.
        QTRY_COMPARE(f.topDialog()->title(), QStringLiteral("New webhook"));
        f.shot(QStringLiteral("webhook-form"));
        // Nothing is typed or chosen: the form starts with the name "Bot" and the text channel of
        // the server, and these are what the request must contain.
        f.action(f.topDialog(), QStringLiteral("Create"))->click();
        // The address is shown in a dialog of its own as soon as the backend has answered, since
        // it cannot be looked up again later.
        QTRY_COMPARE(f.topDialog()->title(), QStringLiteral("Copy this URL now"));
        QCOMPARE(f.lastBody("POST", "/servers/" + f.serverId + "/webhooks"),
                 (QJsonObject{{"channel_id", f.channelId}, {"name", "Bot"}}));
        f.shot(QStringLiteral("webhook-address"));
        f.action(f.topDialog(), QStringLiteral("Copy"))->click();
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("Webhook URL copied")));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("/webhooks/")));
        // Copying also closes the dialog with the address, and the list of webhooks is uppermost
        // again.
        QTRY_COMPARE(f.topDialog()->title(), QStringLiteral("Bots & webhooks"));
        QTRY_COMPARE(list->shown(), QStringLiteral("rows"));
        QCOMPARE(list->rowTexts(), QStringList{QStringLiteral("Bot #general")});
        // The address was on screen and is on the clipboard, but the list the client keeps must
        // not hold it.
        QCOMPARE(f.c.read(webhooksProvider(f.serverId)).valueOrNull()->first().url, std::nullopt);
        f.shot(QStringLiteral("webhooks-dialog"));

        // The row's bin asks first; a refused delete keeps the row and says so.
        const QString webhookPath = QStringLiteral("/webhooks/") + f.c.read(webhooksProvider(f.serverId)).valueOrNull()->first().id;
        // Clicks the bin of the one row and waits for the question. Bins are told from other icon
        // buttons by their tooltip, and hidden ones are passed over, as the rows may have been
        // replaced.
        const auto clickBin = [&] {
            QList<detail::IconButton*> bins;
            for (auto* b : list->findChildren<detail::IconButton*>()) {
                if (b->toolTip() == QStringLiteral("Delete webhook") && b->isVisible()) {
                    bins << b;
                }
            }
            QCOMPARE(bins.size(), 1);
            QTest::mouseClick(bins.first(), Qt::LeftButton);
            QTRY_COMPARE(f.topDialog()->title(), QStringLiteral("Delete Bot?"));
        };
        clickBin();
        // A check that fails inside the lambda ends only the lambda, so the test has to stop by
        // itself before it answers a question that is not there.
        if (QTest::currentTestFailed()) {
            return;
        }
        f.action(f.topDialog(), QStringLiteral("Cancel"))->click();
        QTRY_COMPARE(f.topDialog()->title(), QStringLiteral("Bots & webhooks"));
        f.settle();
        // The question was cancelled, so nothing may have been sent. This also gives the count
        // below a start from zero.
        QCOMPARE(f.count("DELETE", webhookPath), 0);
        // One failure is prepared, and the first delete takes it. The one after that is answered
        // by the backend.
        f.backend.inject({QStringLiteral("DELETE"), webhookPath, 1, 500, "{}"});
        clickBin();
        if (QTest::currentTestFailed()) {
            return;
        }
        f.action(f.topDialog(), QStringLiteral("Delete"))->click();
        QTRY_VERIFY(f.toasts().contains(QStringLiteral("Could not delete that webhook.")));
        // The webhook still exists after the refusal, so its row must not have been removed in
        // advance.
        QCOMPARE(list->rowTexts(), QStringList{QStringLiteral("Bot #general")});
        clickBin();
        if (QTest::currentTestFailed()) {
            return;
        }
        f.action(f.topDialog(), QStringLiteral("Delete"))->click();
        QTRY_COMPARE(list->shown(), QStringLiteral("empty"));
        // One request that was refused and one that went through; the cancelled question added
        // none.
        QCOMPARE(f.count("DELETE", webhookPath), 2);
        QCOMPARE(f.rules().webhookCount(f.serverId), 0);
    }
};

QTEST_MAIN(MembersViewsTest)
#include "tst_members_views.moc"
