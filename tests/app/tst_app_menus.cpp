// The menus of the running client chosen from as a user does it (a click on the entry, or
// Down and Return), each closing itself before its choice is carried out: what the choice
// does must still happen.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "app/halvo_app.h"
#include "app/root_window.h"
#include "app/shell_wiring.h"
#include "core/network/realtime_providers.h"
#include "core/router/dialog_host.h"
#include "core/router/router.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "features/auth/session_fixture.h"
#include "features/channels/presentation/channel_list_panel.h"
#include "features/channels/presentation/channel_tile.h"
#include "features/channels/presentation/server_header.h"
#include "features/github/presentation/pr_list.h"
#include "features/github/presentation/pr_review_screen.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/message_input.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/notifications/presentation/notification_toast_overlay.h"
#include "features/notifications/presentation/toast_item.h"
#include "features/settings/account_notifier.h"
#include "shared/widgets/user_avatar.h"
#include "features/people/presentation/user_profile_dialog.h"
#include "features/people/presentation/member_tile.h"
#include "features/servers/presentation/server_icon.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "features/shell/presentation/app_shell.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/icon_menu.h"
#include "features/people/presentation/profile_card_content.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/widget_test_support.h"
#include "shared/widgets/overlay_test_support.h"
#include "tools/devbackend/dev_github_repos.h"
#include "tools/devbackend/dev_servers.h"

using namespace ostrim;

namespace {

enum class Menu { server, member, profileCard };
enum class Opener { memberMenuClicked, memberMenuByKeys, profileCardMessage, channelTileClicked, channelTileByKeys };
enum class How { click, keys };

// The signed-in client in its window, on a server of its own with one more member and a
// text channel, with that channel open.
struct RunningClient : testing::SessionFixture {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(dir.filePath("prefs.json"));
    dev::DevBackend::Account bo = backend.createUser("bo@example.com", "bo", "battery staple", "Bo");
    QString serverId;
    QString channelId;
    QString otherChannelId;
    HalvoAppWindow window;
    HalvoApp* root = nullptr;

    RunningClient()
    {
        PreferenceStore::setInstance(store.get());
        installShellViews();
        auto& servers = backend.module<dev::ServersModule>();
        serverId = servers.addServer(account.id, "Guild");
        servers.addMember(serverId, bo.id);
        const QString text = servers.addCategory(serverId, "Text");
        channelId = servers.addChannel(serverId, text, "general");
        otherChannelId = servers.addChannel(serverId, text, "random");
        c.read(prefsProvider.ref()).load();
        signIn();
        window.resize(1280, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            qFatal("the window did not show");
        }
        root = new HalvoApp(c);
        window.setRoot(root);
        if (!QTest::qWaitFor([this] { return root->router()->location().path == QLatin1String("/home"); }, 10000)) {
            qFatal("the client did not reach its home screen");
        }
        // The server chosen in the rail, and its channel opened.
        auto* rail = qobject_cast<ServerListSidebar*>(shell()->rail());
        if (!QTest::qWaitFor([rail] { return !rail->serverIcons().isEmpty(); }, 10000)) {
            qFatal("the rail shows no server");
        }
        QTest::mouseClick(rail->serverIcons().first(), Qt::LeftButton);
        root->router()->go(QStringLiteral("/channel/") + channelId);
    }
    ~RunningClient()
    {
        window.setRoot(nullptr);
        PreferenceStore::setInstance(nullptr);
    }

    AppShell* shell() const { return root->findChild<AppShell*>(); }
    detail::ServerHeader* header() const
    {
        auto* pane = root->findChild<ChannelListPanel*>();
        return pane && pane->header()->shownName() == QLatin1String("Guild") ? pane->header() : nullptr;
    }
    detail::MemberTile* tileOf(const QString& userId) const
    {
        for (auto* tile : root->findChildren<detail::MemberTile*>()) {
            if (tile->isVisible() && tile->member().userId == userId) {
                return tile;
            }
        }
        return nullptr;
    }
    detail::ChannelTile* tileOfChannel(const QString& id) const
    {
        for (auto* tile : root->findChildren<detail::ChannelTile*>()) {
            if (tile->isVisible() && tile->channel().id == id) {
                return tile;
            }
        }
        return nullptr;
    }
    // The composer of the conversation on screen.
    MessageInput* shownComposer() const
    {
        for (auto* input : root->findChildren<MessageInput*>()) {
            if (input->isVisible()) {
                return input;
            }
        }
        return nullptr;
    }
    // The shown menu whose entries include `value`.
    IconMenu* menuWith(const QString& value) const
    {
        for (auto* menu : window.findChildren<IconMenu*>()) {
            if (menu->isVisible() && menu->actionFor(value)) {
                return menu;
            }
        }
        return nullptr;
    }
    AppDialog* topDialog() const { return test::topDialog(&window); }
    detail::ProfileCardLoader* card() const { return window.findChild<detail::ProfileCardLoader*>(); }
    QStringList toasts() const { return test::toastTexts(root); }
};

// Opens `menu` as a user does and takes the entry `value` from it.
bool choose(RunningClient& f, Menu menu, How how, const QString& value)
{
    switch (menu) {
    case Menu::server:
        if (!QTest::qWaitFor([&] { return f.header() != nullptr; }, 10000)) {
            return false;
        }
        QTest::mouseClick(f.header(), Qt::LeftButton);
        break;
    case Menu::member:
    case Menu::profileCard: {
        if (!QTest::qWaitFor([&] { return f.tileOf(f.bo.id) != nullptr; }, 10000)) {
            return false;
        }
        detail::MemberTile* tile = f.tileOf(f.bo.id);
        QTest::mouseClick(tile, Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
        if (menu == Menu::profileCard) {
            if (!QTest::qWaitFor([&] { return f.menuWith(QStringLiteral("profile")) != nullptr; }, 5000)) {
                return false;
            }
            test::clickMenuEntry(f.menuWith(QStringLiteral("profile")),
                                 f.menuWith(QStringLiteral("profile"))->actionFor(QStringLiteral("profile")));
            // The card is drawn anew as what it shows arrives, also after the backend has
            // answered and before the client has read it: its button is looked up afresh.
            if (!QTest::qWaitFor([&] { return f.card() && !f.card()->isLoading() && f.allAnswered(); }, 10000)) {
                return false;
            }
            QPointer<QWidget> more;
            if (!QTest::qWaitFor([&] { return (more = f.card()->content()->moreButton()) && more->isVisible(); }, 5000)) {
                return false;
            }
            QTest::mouseClick(more, Qt::LeftButton);
        }
        break;
    }
    }
    if (!QTest::qWaitFor([&] { return f.menuWith(value) != nullptr; }, 5000)) {
        return false;
    }
    IconMenu* shown = f.menuWith(value);
    if (how == How::click) {
        test::clickMenuEntry(shown, shown->actionFor(value));
        return true;
    }
    return test::keyToMenuEntry(shown, shown->actionFor(value));
}

} // namespace

Q_DECLARE_METATYPE(Menu)
Q_DECLARE_METATYPE(How)
Q_DECLARE_METATYPE(Opener)

class AppMenusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theChosenEntryIsCarriedOut_data()
    {
        QTest::addColumn<Menu>("menu");
        QTest::addColumn<How>("how");
        QTest::addColumn<QString>("entry");
        QTest::newRow("server menu: Pull Requests, clicked") << Menu::server << How::click << "pulls";
        QTest::newRow("server menu: Ask AI for a Change, by keys") << Menu::server << How::keys << "ai";
        QTest::newRow("server menu: Invite People, by keys") << Menu::server << How::keys << "invite";
        // A dialog of a feature that stands above the menu's, handed to it at start-up.
        QTest::newRow("server menu: Bots & Webhooks, clicked") << Menu::server << How::click << "webhooks";
        QTest::newRow("member menu: View profile, clicked") << Menu::member << How::click << "profile";
        QTest::newRow("member menu: Copy user ID, by keys") << Menu::member << How::keys << "copy_id";
        QTest::newRow("profile card: Copy user ID, clicked") << Menu::profileCard << How::click << "copy_id";
    }
    void theChosenEntryIsCarriedOut()
    {
        QFETCH(Menu, menu);
        QFETCH(How, how);
        QFETCH(QString, entry);
        RunningClient f;
        QGuiApplication::clipboard()->clear();
        QVERIFY(choose(f, menu, how, entry));
        QTRY_VERIFY(!f.menuWith(entry)); // closed by itself
        if (entry == QLatin1String("pulls")) {
            QTRY_COMPARE(f.root->router()->location().path, QStringLiteral("/server/") + f.serverId + QStringLiteral("/pulls"));
            auto* pulls = qobject_cast<PrReviewScreen*>(f.root->router()->shellNavigator()->top());
            QVERIFY(pulls);
            QCOMPARE(pulls->serverId(), f.serverId);
        } else if (entry == QLatin1String("ai")) {
            QTRY_VERIFY(f.topDialog());
            QCOMPARE(f.topDialog()->title(), QStringLiteral("Ask AI for a change"));
        } else if (entry == QLatin1String("invite")) {
            QTRY_VERIFY(f.topDialog());
            QCOMPARE(f.topDialog()->title(), QStringLiteral("Invite People"));
        } else if (entry == QLatin1String("webhooks")) {
            QTRY_VERIFY(f.topDialog());
            QCOMPARE(f.topDialog()->title(), QStringLiteral("Bots & webhooks"));
        } else if (entry == QLatin1String("profile")) {
            QTRY_VERIFY(f.card());
            QTRY_VERIFY(!f.card()->isLoading());
            QCOMPARE(f.card()->content()->fields().displayName, QStringLiteral("Bo"));
        } else if (entry == QLatin1String("copy_id")) {
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), f.bo.id);
            QTRY_VERIFY(f.toasts().contains(QStringLiteral("User ID copied")));
        }
    }

    // Pull Requests chosen from the keyboard hands the keyboard to the screen it opens, at its
    // list, as a user reading on the server's name would expect to go on reading there.
    void pullRequestsChosenByKeysTakeTheKeyboard()
    {
        RunningClient f;
        auto& github = f.backend.module<dev::GitHubReposModule>();
        github.link(f.account.id, QStringLiteral("ada-gh"));
        github.addRepository(QStringLiteral("o/r"));
        github.bind(f.serverId, QStringLiteral("o/r"), f.channelId, {QStringLiteral("push")});
        github.addPull(QStringLiteral("o/r"),
                       {{"number", 7}, {"title", "Retry uploads"}, {"user", QJsonObject{{"login", "bo"}}},
                        {"head", QJsonObject{{"ref", "retry"}}}, {"base", QJsonObject{{"ref", "main"}}}},
                       {});
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTRY_VERIFY(f.header());
        f.header()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.header(), Qt::Key_Return);
        IconMenu* menu = nullptr;
        QTRY_VERIFY((menu = f.menuWith(QStringLiteral("pulls"))) != nullptr);
        QVERIFY(test::keyToMenuEntry(menu, menu->actionFor(QStringLiteral("pulls"))));
        QTRY_VERIFY(!f.menuWith(QStringLiteral("pulls")));
        PrReviewScreen* screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<PrReviewScreen*>(f.root->router()->shellNavigator()->top())) != nullptr);
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        PrList* list = nullptr;
        QTRY_VERIFY((list = screen->findChild<PrList*>()) && list->isVisible());
        QTRY_VERIFY2(QApplication::focusWidget() == list,
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
        QVERIFY(a->focusChild());
        QCOMPARE(a->focusChild()->text(QAccessible::Name), QStringLiteral("#7 Retry uploads"));
    }

    // While a menu holds the keys the window does not say it is the active one: the toolkit
    // tells a reader of the window's state as the menu takes the keys, and a reader told the
    // window is active leaves the menu for it, then takes the focus that comes back on Escape
    // for one it already has and says nothing of it. Once the menu has closed the window is
    // active again.
    void aWindowUnderAnOpenMenuIsNotTheActiveOne()
    {
        RunningClient f;
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&f.window);
        QCOMPARE(frame->role(), QAccessible::Window);
        QVERIFY(frame->state().active);
        QTRY_VERIFY(f.header());
        f.header()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.header(), Qt::Key_Return);
        IconMenu* menu = nullptr;
        QTRY_VERIFY((menu = f.menuWith(QStringLiteral("pulls"))) != nullptr);
        QVERIFY(menu->isVisible());
        QVERIFY(!frame->state().active);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(frame->state().active);
    }

    void openingAConversationPutsTheCaretInItsComposer_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::newRow("member menu: Send a message, clicked") << Opener::memberMenuClicked;
        QTest::newRow("member menu: Send a message, by keys") << Opener::memberMenuByKeys;
        QTest::newRow("profile card: Message @bo") << Opener::profileCardMessage;
        QTest::newRow("channel list: a channel clicked") << Opener::channelTileClicked;
        QTest::newRow("channel list: a channel opened by keys") << Opener::channelTileByKeys;
    }
    // Whoever opens a conversation means to write in it: the caret waits in its composer, and
    // what is typed next goes there, not to a button behind the user's back.
    void openingAConversationPutsTheCaretInItsComposer()
    {
        QFETCH(Opener, opener);
        RunningClient f;
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QString wanted;
        switch (opener) {
        case Opener::memberMenuClicked:
        case Opener::memberMenuByKeys:
            QVERIFY(choose(f, Menu::member, opener == Opener::memberMenuClicked ? How::click : How::keys, "dm"));
            wanted = QStringLiteral("/dm/");
            break;
        case Opener::profileCardMessage: {
            QVERIFY(choose(f, Menu::member, How::click, "profile"));
            QPointer<QWidget> message;
            QTRY_VERIFY(f.card() && !f.card()->isLoading() && (message = f.card()->content()->messageRow())
                        && message->isVisible());
            QTest::mouseClick(message, Qt::LeftButton);
            wanted = QStringLiteral("/dm/");
            break;
        }
        case Opener::channelTileClicked:
        case Opener::channelTileByKeys: {
            detail::ChannelTile* tile = nullptr;
            QTRY_VERIFY((tile = f.tileOfChannel(f.otherChannelId)) != nullptr);
            if (opener == Opener::channelTileClicked) {
                const QPoint at(30, tile->height() / 2);
                QWidget* under = tile->childAt(at) ? tile->childAt(at) : tile;
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(tile, at));
            } else {
                tile->setFocus(Qt::TabFocusReason);
                QTest::keyClick(tile, Qt::Key_Return);
            }
            wanted = QStringLiteral("/channel/") + f.otherChannelId;
            break;
        }
        }
        QTRY_VERIFY2(f.root->router()->location().path.startsWith(wanted), qPrintable(f.root->router()->location().path));
        MessageInput* composer = nullptr;
        QTRY_VERIFY((composer = f.shownComposer()) != nullptr);
        // The menu's popup took the activation with it on this platform; the window gets it back.
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTRY_VERIFY2(QApplication::focusWidget() == composer->field(),
                     f.window.focusWidget() ? f.window.focusWidget()->metaObject()->className() : "no focus");
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hi there"));
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral("hi there"));
        QVERIFY(!f.topDialog());
    }

    // A picture saved as the user's own shows at once wherever the user's picture is shown:
    // beside the user in the members panel and on the messages the user sent before, though
    // what the backend sent of them names the picture the user had then.
    void aSavedPictureShowsInEveryView()
    {
        RunningClient f;
        testing::syncWait(f.c.read(messagesProvider(f.channelId)).sendMessage(QStringLiteral("before the new picture")));
        MessageListView* list = nullptr;
        auto ownMessage = [&]() -> const Message* {
            for (const Message& m : list->messages()) {
                if (m.authorId == f.account.id && !m.isSending) {
                    return &m;
                }
            }
            return nullptr;
        };
        QTRY_VERIFY((list = f.root->findChild<MessageListView*>()) && list->isVisible() && ownMessage());
        QTRY_VERIFY(f.tileOf(f.account.id));
        QCOMPARE(f.tileOf(f.account.id)->avatar()->avatarUrl(), std::nullopt);

        const QString picture = f.backend.apiBase().resolved(QUrl(QStringLiteral("/uploads/new-face.png"))).toString();
        ProfileDraft draft;
        draft.displayName = f.account.displayName;
        draft.avatarUrl = picture;
        testing::syncWait(f.c.read(accountProvider.ref()).saveProfile(draft));
        QTRY_COMPARE(f.tileOf(f.account.id)->avatar()->avatarUrl(), std::optional<QString>(picture));
        QTRY_VERIFY(ownMessage() && ownMessage()->authorAvatarUrl == picture);
        // Nobody else's picture changes.
        QVERIFY(f.tileOf(f.bo.id));
        QCOMPARE(f.tileOf(f.bo.id)->avatar()->avatarUrl(), std::nullopt);
    }

    void aToastShowsAboveAnOpenDialog_data()
    {
        QTest::addColumn<QString>("toast");
        QTest::newRow("told from inside the dialog") << "inside";
        QTest::newRow("told before the dialog opened") << "first";
        QTest::newRow("a notification arriving while the dialog is open") << "notification";
    }
    // A toast shows above a dialog's dimmed backdrop, in its own colours, whether it was told
    // from inside the dialog or was still showing when the dialog opened.
    void aToastShowsAboveAnOpenDialog()
    {
        QFETCH(QString, toast);
        const bool toldFirst = toast == QLatin1String("first");
        RunningClient f;
        if (toldFirst) {
            QVERIFY(choose(f, Menu::member, How::click, "copy_id"));
            QTRY_VERIFY(f.toasts().contains(QStringLiteral("User ID copied")));
        }
        QVERIFY(choose(f, Menu::server, How::click, "invite"));
        QTRY_VERIFY(f.topDialog() && f.topDialog()->title() == QStringLiteral("Invite People"));
        QPointer<QWidget> shownToast;
        if (toast == QLatin1String("notification")) {
            QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("user:") + f.account.id));
            f.backend.publish(QStringLiteral("user:") + f.account.id, QStringLiteral("friend_request"),
                              {{"from", QJsonObject{{"display_name", "Bo"}}}});
            NotificationToastOverlay* notifications = nullptr;
            QTRY_VERIFY((notifications = f.root->findChild<NotificationToastOverlay*>())
                        && !notifications->items().isEmpty());
            shownToast = notifications->items().first();
        } else if (toast == QLatin1String("inside")) {
            QAbstractButton* copy = nullptr;
            for (auto* b : f.topDialog()->findChildren<QAbstractButton*>()) {
                if (b->accessibleName() == QLatin1String("Copy")) {
                    copy = b;
                }
            }
            QVERIFY(copy);
            QTest::mouseClick(copy, Qt::LeftButton);
        }
        if (!shownToast) {
            QTRY_VERIFY((shownToast = rootOverlay(f.root)->findChild<detail::ToastHost*>()) && shownToast->isVisible());
        }
        // Once it has come in fully, it is what the window shows on top at its middle (the
        // dialog's backdrop would be, drawn over it), in the colours it draws itself with.
        const auto onTop = [&] {
            if (!shownToast || !shownToast->isVisible()) {
                return false;
            }
            const QPoint centre = shownToast->rect().center();
            QWidget* top = f.window.childAt(shownToast->mapTo(&f.window, centre));
            if (top != shownToast && !shownToast->isAncestorOf(top)) {
                return false;
            }
            const QImage own = shownToast->grab().toImage();
            const QImage shown = f.window.grab().toImage();
            const QColor a = own.pixelColor(centre * own.devicePixelRatio());
            const QColor b = shown.pixelColor(shownToast->mapTo(&f.window, centre) * shown.devicePixelRatio());
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
        };
        QTRY_VERIFY_WITH_TIMEOUT(onTop(), 5000);
        QVERIFY(f.topDialog());
        if (!qEnvironmentVariableIsEmpty("OSTRIM_SHOT_DIR")) {
            f.window.grab().save(qEnvironmentVariable("OSTRIM_SHOT_DIR") + QStringLiteral("/toast-over-dialog-")
                                 + toast + QStringLiteral(".png"));
        }
    }
};

QTEST_MAIN(AppMenusTest)
#include "tst_app_menus.moc"
