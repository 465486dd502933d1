// The whole client against the local backend, with the fault proxy between them: every
// state the client can be left in once its cause has gone is left by itself.

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <QTemporaryDir>

#include "app/halvo_app.h"
#include "app/root_window.h"
#include "app/shell_wiring.h"
#include "core/grab_check.h"
#include "core/network/fault_proxy.h"
#include "core/network/http_client.h"
#include "core/network/realtime_providers.h"
#include "core/router/locations.h"
#include "core/router/router.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "core/storage/sync_wait.h"
#include "features/auth/presentation/auth_form.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/session_fixture.h"
#include "features/channels/channels_notifier.h"
#include "features/channels/presentation/channel_tile.h"
#include "shared/widgets/lazy_list.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/shell/presentation/dm_list_panel.h"
#include "features/friends/friends_notifier.h"
#include "features/github/presentation/pr_review_screen.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/people/presentation/members_panel.h"
#include "features/servers/presentation/server_icon.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/connection_banner.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/overlay_test_support.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;
using ostrim::testing::FaultProxy;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;
using ostrim::testing::BackendFixture;

namespace {

// The fixture's account in a server that another account owns, and the whole client in a
// window, reaching the backend through the proxy.
struct ClientRig : SessionFixture {
    FaultProxy proxy{backend.port()};
    dev::DevBackend::Account owner =
        backend.createUser(QStringLiteral("olga@example.com"), QStringLiteral("olga"), QStringLiteral("battery staple"),
                           QStringLiteral("Olga"));
    QString serverId;
    QString channelId;
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    HalvoAppWindow window;
    HalvoApp* root = nullptr;

    explicit ClientRig(dev::DevBackendOptions options = makeOptions()) : SessionFixture({}, {}, options)
    {
        auto& servers = backend.module<dev::ServersModule>();
        serverId = servers.addServer(owner.id, QStringLiteral("Team"));
        servers.addMember(serverId, account.id);
        channelId = servers.addChannel(serverId, servers.addCategory(serverId, QStringLiteral("Text")), QStringLiteral("general"));
        const Endpoints endpoints{proxy.apiBase(), proxy.websocketUrl()};
        c.overrideProvider(endpointsProvider.ref(), [endpoints] {
            return std::make_unique<state::StateHolder<Endpoints>>([endpoints](auto&) { return endpoints; });
        });
        prefs = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json")));
        PreferenceStore::setInstance(prefs.get());
        installShellViews();
    }
    ~ClientRig()
    {
        window.setRoot(nullptr);
        PreferenceStore::setInstance(nullptr);
    }

    Router& router() { return *root->router(); }
    QString path() { return router().location().path; }
    AppShell* shell() { return root->findChild<AppShell*>(); }
    QWidget* page()
    {
        Navigator* shellNavigator = router().shellNavigator();
        return shellNavigator ? shellNavigator->top() : router().navigator()->top();
    }
    std::optional<QString> selected() { return c.read(selectedServerIdProvider.ref()).value(); }
    ConnectionState connection() { return c.read(connectionStateProvider.ref()).value(); }

    // Starts the client and signs in through the form, as a user does.
    bool start() { return start(account); }
    bool start(const dev::DevBackend::Account& who) { return show() && signInAs(who); }
    // Types the account into the sign-in form and submits it.
    bool signInAs(const dev::DevBackend::Account& who)
    {
        if (!QTest::qWaitFor([this] { return qobject_cast<LoginScreen*>(page()) != nullptr; }, 10000)) {
            return false;
        }
        auto* login = qobject_cast<LoginScreen*>(page());
        QTest::keyClicks(login->emailField()->edit(), who.email);
        QTest::keyClicks(login->passwordField()->edit(), who.password);
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        return QTest::qWaitFor([this] { return path() == QLatin1String("/home") && shell(); }, 10000);
    }

    // Starts the client on a session stored before, as the next run after a sign-in does.
    bool restore()
    {
        signIn();
        return show() && QTest::qWaitFor([this] { return path() == QLatin1String("/home") && shell(); }, 10000);
    }

    // The client in its window, as main() starts it.
    bool show()
    {
        c.read(prefsProvider.ref()).load();
        window.resize(1280, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return false;
        }
        root = new HalvoApp(c);
        window.setRoot(root);
        return true;
    }

    // Picks the server in the rail and opens its channel.
    bool openChannel()
    {
        auto* rail = qobject_cast<ServerListSidebar*>(shell()->rail());
        if (!QTest::qWaitFor([&rail, this] {
                rail = qobject_cast<ServerListSidebar*>(shell()->rail());
                return rail && !rail->serverIcons().isEmpty();
            }, 10000)) {
            return false;
        }
        QTest::mouseClick(rail->serverIcons().first(), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return selected() == serverId; }, 5000)) {
            return false;
        }
        router().go(*channelLocation(channelId));
        return QTest::qWaitFor([this] {
            auto* screen = qobject_cast<ChannelScreen*>(page());
            const QList<ChannelCategory>* channels = c.read(channelsProvider(serverId)).valueOrNull();
            return screen && screen->listState() == QLatin1String("empty") && channels && !channels->isEmpty()
                && connection() == ConnectionState::connected && allAnswered();
        }, 10000);
    }

    // One request to the backend itself as `who`.
    void send(const dev::DevBackend::Account& who, const QByteArray& method, const QString& path,
              std::optional<QJsonValue> body = std::nullopt)
    {
        HttpClient client({backend.apiBase(), {}, {}, {}});
        ApiRequest login{"POST", QStringLiteral("/auth/login"), {}, {},
                         QJsonObject{{QStringLiteral("email"), who.email}, {QStringLiteral("password"), who.password}}};
        const QString token = syncWait(client.send(login)).object().value(QStringLiteral("access_token")).toString();
        ApiRequest request{method, path, {}, {{"Authorization", "Bearer " + token.toUtf8()}}, std::move(body)};
        syncWait(client.send(request));
    }

    QStringList toasts() { return test::toastTexts(&window, ToastKind::info); }
};

// Every text a connection banner comes up with, however briefly, from its installation on.
struct BannerLog : QObject {
    QStringList shown;
    BannerLog() { qApp->installEventFilter(this); }
    ~BannerLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            if (auto* banner = qobject_cast<ConnectionBanner*>(o)) {
                shown << banner->text();
            }
        }
        return false;
    }
};

// The running case's name as it may stand in a file name.
QString shotTag() { return QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')); }

} // namespace

class ClientRecoveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The server or the open channel goes while the user is in it, heard at once through its
    // topic or, when it went while the client was cut off, at the return of the connection.
    void whatLeavesUnderTheUserTakesThemHome_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("serverStays");
        const QString server = QStringLiteral("\u201CTeam\u201D is no longer available.");
        const QString channel = QStringLiteral("#general is no longer available.");
        QTest::newRow("server deleted") << "delete server" << false << server << false;
        QTest::newRow("kicked") << "kick" << false << server << false;
        QTest::newRow("banned") << "ban" << false << server << false;
        QTest::newRow("left in another window") << "leave" << false << server << false;
        QTest::newRow("server deleted while cut off") << "delete server" << true << server << false;
        QTest::newRow("channel deleted") << "delete channel" << false << channel << true;
        QTest::newRow("channel deleted while cut off") << "delete channel" << true << channel << true;
    }
    void whatLeavesUnderTheUserTakesThemHome()
    {
        QFETCH(QString, change);
        QFETCH(bool, offline);
        QFETCH(QString, toast);
        QFETCH(bool, serverStays);
        ClientRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.openChannel());

        if (offline) {
            rig.proxy.setRule([](const FaultProxy::Request&) -> std::optional<FaultProxy::Answer> {
                return FaultProxy::answer(503, "Service Unavailable", R"({"error":"down"})");
            });
            rig.proxy.cutAll();
            QTRY_COMPARE(rig.connection(), ConnectionState::reconnecting);
        }
        const QString server = QStringLiteral("/servers/") + rig.serverId;
        if (change == QLatin1String("delete server")) {
            rig.send(rig.owner, "DELETE", server);
        } else if (change == QLatin1String("kick")) {
            rig.send(rig.owner, "DELETE", server + QStringLiteral("/members/") + rig.account.id);
        } else if (change == QLatin1String("ban")) {
            rig.send(rig.owner, "POST", server + QStringLiteral("/bans"), QJsonObject{{QStringLiteral("user_id"), rig.account.id}});
        } else if (change == QLatin1String("leave")) {
            rig.send(rig.account, "DELETE", server + QStringLiteral("/leave"));
        } else {
            rig.send(rig.owner, "DELETE", QStringLiteral("/channels/") + rig.channelId);
        }
        if (offline) {
            rig.proxy.setRule({});
        }

        QTRY_COMPARE(rig.path(), QStringLiteral("/home"));
        QTRY_COMPARE(rig.toasts(), QStringList{toast});
        QCOMPARE(rig.selected(), serverStays ? std::optional<QString>(rig.serverId) : std::nullopt);
        if (!serverStays) {
            QTRY_VERIFY(qobject_cast<DmListPanel*>(rig.shell()->channelPane()));
        }
        QTRY_COMPARE(rig.connection(), ConnectionState::connected);
        OSTRIM_VERIFY_GRAB(test::grabView(&rig.window, QStringLiteral("recovery_%1.png").arg(shotTag())));

        // Nothing asks after what has gone across later returns of the connection. A channel
        // page kept from before may learn once that its channel is gone (its first catch-up is
        // refused) and asks no more; the second return must ask for nothing of it.
        QStringList strays;
        for (int cut = 1; cut <= 2; ++cut) {
            QTRY_VERIFY(rig.allAnswered());
            QTest::qWait(100); // what the last return of the connection caught up on
            QTRY_VERIFY(rig.allAnswered());
            rig.backend.clearRequests();
            rig.proxy.cutAll();
            QTRY_COMPARE(rig.connection(), ConnectionState::connected);
            QTRY_VERIFY(rig.backend.count(QStringLiteral("GET"), QStringLiteral("/servers")) > 0 && rig.allAnswered());
            QTest::qWait(100); // what the screens shown ask for on their first turns
            for (const dev::RecordedRequest& request : rig.backend.requests()) {
                const bool gone = request.path.contains(rig.channelId) || (!serverStays && request.path.contains(rig.serverId));
                const bool learnsItIsGone = cut == 1 && request.status == 404 && request.path.contains(rig.channelId);
                if ((gone || request.status >= 400) && !learnsItIsGone) {
                    strays << QStringLiteral("%1 %2 %3 (return %4)").arg(request.method, request.path)
                                  .arg(request.status).arg(cut);
                }
            }
        }
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QStringLiteral(", "))));
        QCOMPARE(rig.path(), QStringLiteral("/home"));
    }

    // After channels of two servers were browsed, a return of the connection asks again for
    // what is on screen only; what was left earlier is asked for once it is shown again, and
    // a message posted meanwhile in a channel not shown still raises its badge.
    void aReturnOfTheConnectionAsksOnlyForWhatIsShown()
    {
        ClientRig rig;
        auto& servers = rig.backend.module<dev::ServersModule>();
        const QString more = servers.addCategory(rig.serverId, QStringLiteral("More"));
        QStringList hidden;
        for (int i = 0; i < 8; ++i) {
            hidden << servers.addChannel(rig.serverId, more, QStringLiteral("room-%1").arg(i));
        }
        const QString otherServer = servers.addServer(rig.owner.id, QStringLiteral("Other"));
        servers.addMember(otherServer, rig.account.id);
        const QString otherChannel =
            servers.addChannel(otherServer, servers.addCategory(otherServer, QStringLiteral("Text")), QStringLiteral("lobby"));
        QVERIFY(rig.start());
        const auto rail = [&] { return qobject_cast<ServerListSidebar*>(rig.shell()->rail()); };
        QTRY_VERIFY(rail() && rail()->serverIcons().size() == 2);
        const auto pick = [&](const QString& name, const QString& id) {
            for (auto* icon : rail()->serverIcons()) {
                if (icon->toolTip() == name) {
                    QTest::mouseClick(icon, Qt::LeftButton);
                }
            }
            return QTest::qWaitFor([&] { return rig.selected() == id; }, 5000);
        };
        const auto open = [&](const QString& channel) {
            rig.router().go(*channelLocation(channel));
            return QTest::qWaitFor([&] {
                auto* screen = qobject_cast<ChannelScreen*>(rig.page());
                return screen && screen->listState() == QLatin1String("empty");
            }, 10000);
        };
        QVERIFY(pick(QStringLiteral("Other"), otherServer));
        QVERIFY(open(otherChannel));
        QVERIFY(pick(QStringLiteral("Team"), rig.serverId));
        for (const QString& channel : std::as_const(hidden)) {
            QVERIFY(open(channel));
        }
        QVERIFY(open(rig.channelId));
        QTRY_VERIFY(rig.connection() == ConnectionState::connected && rig.allAnswered());
        QTest::qWait(100); // the catch-up that follows each channel's first join
        QTRY_VERIFY(rig.allAnswered());

        // Cut off while a message is posted in a channel not shown: it reaches the client
        // through no event, only through a page of that channel.
        rig.proxy.setRule([](const FaultProxy::Request&) -> std::optional<FaultProxy::Answer> {
            return FaultProxy::answer(503, "Service Unavailable", R"({"error":"down"})");
        });
        rig.proxy.cutAll();
        QTRY_COMPARE(rig.connection(), ConnectionState::reconnecting);
        const QString postedWhileCut = QStringLiteral("posted while cut off");
        rig.send(rig.owner, "POST", QStringLiteral("/channels/") + hidden.last() + QStringLiteral("/messages"),
                 QJsonObject{{QStringLiteral("content"), postedWhileCut}});
        rig.backend.clearRequests();
        rig.proxy.setRule({});
        QTRY_COMPARE(rig.connection(), ConnectionState::connected);
        const QString shownPage = QStringLiteral("/channels/") + rig.channelId + QStringLiteral("/messages");
        QTRY_VERIFY(rig.backend.count(QStringLiteral("GET"), shownPage) > 0 && rig.allAnswered());
        QTest::qWait(200); // what anything else would ask for on the turns that follow
        QTRY_VERIFY(rig.allAnswered());
        QStringList asked;
        for (const dev::RecordedRequest& request : rig.backend.requests()) {
            asked << request.method + QLatin1Char(' ') + request.path;
        }
        qInfo().noquote() << asked.size() << "requests after the return:" << asked.join(QStringLiteral(", "));
        const auto askedFor = [&](const QString& part) {
            return int(std::count_if(asked.cbegin(), asked.cend(), [&](const QString& r) { return r.contains(part); }));
        };
        QCOMPARE(askedFor(otherServer), 0);
        QCOMPARE(askedFor(otherChannel), 0);
        for (const QString& channel : std::as_const(hidden)) {
            QCOMPARE(askedFor(channel), 0);
        }
        QCOMPARE(askedFor(shownPage), 1);
        QCOMPARE(askedFor(QStringLiteral("/servers/") + rig.serverId + QStringLiteral("/channels")), 1);

        const auto tileOf = [&](const QString& channel) -> detail::ChannelTile* {
            for (auto* tile : rig.shell()->findChildren<detail::ChannelTile*>()) {
                if (tile->isVisible() && tile->channel().id == channel) {
                    return tile;
                }
            }
            return nullptr;
        };
        // The counts read at the return cover what was posted while cut off; what is posted
        // now arrives by the topic. Neither asks for a page of its channel.
        QTRY_VERIFY(tileOf(hidden.last()) && tileOf(hidden.last())->unreadCount() == 1);
        rig.send(rig.owner, "POST", QStringLiteral("/channels/") + hidden.first() + QStringLiteral("/messages"),
                 QJsonObject{{QStringLiteral("content"), QStringLiteral("while away")}});
        QTRY_VERIFY(tileOf(hidden.first()) && tileOf(hidden.first())->unreadCount() == 1);
        QCOMPARE(rig.backend.count(QStringLiteral("GET"), hidden.first()), 0);
        QCOMPARE(rig.backend.count(QStringLiteral("GET"), hidden.last()), 0);

        // Shown again: asked for once, with what was posted while the connection was away.
        QVERIFY(open(hidden.last()));
        QTRY_COMPARE(rig.backend.count(QStringLiteral("GET"), hidden.last()), 1);
        const auto lists = [&](const QString& channel, const QString& content) {
            const MessageList* list = rig.c.read(messagesProvider(channel)).valueOrNull();
            return list && std::any_of(list->cbegin(), list->cend(), [&](const Message& m) { return m.content == content; });
        };
        QTRY_VERIFY(lists(hidden.last(), postedWhileCut));
        QVERIFY(pick(QStringLiteral("Other"), otherServer));
        const QString otherChannels = QStringLiteral("/servers/") + otherServer + QStringLiteral("/channels");
        QTRY_COMPARE(rig.backend.count(QStringLiteral("GET"), otherChannels), 1);
        QTRY_VERIFY(rig.allAnswered());
        QCOMPARE(rig.backend.count(QStringLiteral("GET"), otherChannels), 1);
        QCOMPARE(rig.backend.count(QStringLiteral("GET"), hidden.first()), 0);
    }

    // The client starts on a stored session while the backend cannot be reached, fails or is
    // stood in for by a captive portal's page: the banner says so and the account's lists
    // wait; once the backend answers, the profile is read and the servers, direct messages
    // and friends load, without a restart.
    void aStartWhileTheBackendIsDownRecovers_data()
    {
        QTest::addColumn<QByteArray>("answer"); // what every request gets; empty: the connection closes unanswered
        QTest::newRow("every answer 503") << FaultProxy::answer(503, "Service Unavailable", R"({"error":"down"})").bytes;
        QTest::newRow("captive portal")
            << FaultProxy::answer(200, "OK", "<html><body>Sign in to the guest network</body></html>", {}, "text/html").bytes;
        QTest::newRow("unreachable") << QByteArray();
    }
    void aStartWhileTheBackendIsDownRecovers()
    {
        QFETCH(QByteArray, answer);
        ClientRig rig;
        rig.proxy.setRule([answer](const FaultProxy::Request&) -> std::optional<FaultProxy::Answer> {
            return FaultProxy::Answer{answer, std::nullopt};
        });
        QVERIFY(rig.restore());
        QTRY_VERIFY(rig.shell()->banner()->isVisible());
        QVERIFY(rig.c.read(authStateProvider.ref()).valueOrNull()->isLoggedIn);
        QVERIFY(!rig.c.read(serversProvider.ref()).state().isData());
        QVERIFY(!rig.c.read(dmsProvider.ref()).state().isData());
        OSTRIM_VERIFY_GRAB(test::grabView(&rig.window, QStringLiteral("recovery_start_down_%1.png").arg(shotTag())));

        rig.proxy.setRule({});
        QTRY_VERIFY_WITH_TIMEOUT(rig.c.read(authStateProvider.ref()).valueOrNull()->currentUser, 5000);
        QCOMPARE(rig.c.read(authStateProvider.ref()).valueOrNull()->currentUser->id, rig.account.id);
        QTRY_VERIFY(rig.c.read(dmsProvider.ref()).state().isData());
        QTRY_VERIFY(rig.c.read(friendsProvider.ref()).state().isData());
        QTRY_VERIFY([&rig] {
            auto* rail = qobject_cast<ServerListSidebar*>(rig.shell()->rail());
            return rail && rail->serverIcons().size() == 1 && rail->serverIcons().first()->toolTip() == QLatin1String("Team");
        }());
        QTRY_COMPARE(rig.connection(), ConnectionState::connected);
        QTRY_VERIFY(!rig.shell()->banner()->isVisible());
    }

    // Signed out from a screen that keeps asking (the pull requests, with channels opened
    // before), another account signs in: from the sign-out on, nothing asks the backend
    // for what the first account had open.
    void aSignOutEndsTheFirstAccountsWork()
    {
        dev::DevBackendOptions options = BackendFixture::makeOptions();
        options.demoData = true;
        ClientRig rig(options);
        const QList<dev::DevBackend::Account> demo = rig.backend.demoAccounts();
        const dev::DevBackend::Account first = demo.at(0);
        const dev::DevBackend::Account second = demo.at(1);
        QVERIFY(rig.start(first));
        auto* rail = qobject_cast<ServerListSidebar*>(rig.shell()->rail());
        QTRY_VERIFY(rail && !rail->serverIcons().isEmpty());
        QTest::mouseClick(rail->serverIcons().first(), Qt::LeftButton);
        QTRY_VERIFY(rig.selected().has_value());
        const QString serverId = *rig.selected();
        QTRY_VERIFY(rig.c.read(channelsProvider(serverId)).state().isData());
        QStringList opened;
        for (const ChannelCategory& category : *rig.c.read(channelsProvider(serverId)).valueOrNull()) {
            for (const Channel& channel : category.channels) {
                if (channel.type == ChannelType::text && opened.size() < 3) {
                    opened << channel.id;
                    rig.router().go(*channelLocation(channel.id));
                    QTRY_VERIFY(rig.c.read(messagesProvider(channel.id)).state().isData());
                }
            }
        }
        QVERIFY(!opened.isEmpty());
        rig.router().go(*pullRequestsLocation(serverId));
        QTRY_VERIFY(qobject_cast<PrReviewScreen*>(rig.page()));
        QTRY_VERIFY(rig.backend.count(QStringLiteral("GET"), QStringLiteral("/pulls/")) > 0 && rig.allAnswered());

        rig.backend.clearRequests();
        syncWait(rig.auth().logout());
        QTRY_COMPARE(rig.path(), QStringLiteral("/auth/login"));
        QVERIFY(rig.signInAs(second));
        QTRY_COMPARE(rig.connection(), ConnectionState::connected);
        QTRY_VERIFY(rig.backend.count(QStringLiteral("GET"), QStringLiteral("/servers")) > 0 && rig.allAnswered());
        QTest::qWait(200); // what the screens shown and the holders left over ask for on their first turns
        QTRY_VERIFY(rig.allAnswered());
        QStringList strays;
        for (const dev::RecordedRequest& request : rig.backend.requests()) {
            const bool firstAccounts = request.path.startsWith(QLatin1String("/github"))
                || std::any_of(opened.cbegin(), opened.cend(), [&](const QString& id) { return request.path.contains(id); });
            if (firstAccounts || request.status == 401) {
                strays << request.method + QLatin1Char(' ') + request.path + QLatin1Char(' ') + QString::number(request.status);
            }
        }
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QStringLiteral(", "))));
    }

    // A load is refused for its expired token and the renewal gets no answer or a server
    // fault: the session stands, the members pane says the server could not be reached, and
    // once the backend answers again the members replace the sentence.
    void aRenewalThatGotNoAnswerSaysTheServerIsOutOfReach_data()
    {
        QTest::addColumn<QByteArray>("renewal"); // empty: the connection closes unanswered
        QTest::newRow("503") << FaultProxy::answer(503, "Service Unavailable", R"({"error":"down"})").bytes;
        QTest::newRow("no answer") << QByteArray();
    }
    void aRenewalThatGotNoAnswerSaysTheServerIsOutOfReach()
    {
        QFETCH(QByteArray, renewal);
        ClientRig rig;
        QVERIFY(rig.start());
        QTRY_COMPARE(rig.connection(), ConnectionState::connected);
        rig.backend.expireAccessTokens();
        rig.proxy.setRule([renewal](const FaultProxy::Request& r) -> std::optional<FaultProxy::Answer> {
            if (r.target.contains("/auth/refresh")) {
                return FaultProxy::Answer{renewal, std::nullopt};
            }
            return std::nullopt;
        });
        MembersPanel panel(rig.c, rig.serverId);
        panel.resize(240, 600);
        static_cast<QWidget&>(panel).show();
        QTRY_VERIFY(qobject_cast<ApiErrorView*>(panel.shownArea()));
        QCOMPARE(qobject_cast<ApiErrorView*>(panel.shownArea())->message(),
                 QStringLiteral("Could not reach the server \u2014 please try again."));
        QVERIFY(rig.c.read(authStateProvider.ref()).valueOrNull()->isLoggedIn);
        QVERIFY(rig.refreshToken());
        OSTRIM_VERIFY_GRAB(test::grabView(&panel, QStringLiteral("recovery_members_%1.png").arg(shotTag())));

        rig.proxy.setRule({});
        rig.proxy.cutAll();
        QTRY_VERIFY(panel.shownArea() == panel.list());
        QVERIFY(!panel.tiles().isEmpty());
        QVERIFY(panel.findChildren<ApiErrorView*>().isEmpty() || !panel.findChildren<ApiErrorView*>().first()->isVisible());
    }

    // Signing in (and again after a sign-out) shows no banner: no connection has been tried
    // yet when the shell first appears.
    void noBannerBeforeTheFirstConnection()
    {
        ClientRig rig;
        BannerLog log;
        QVERIFY(rig.start());
        QTRY_COMPARE(rig.connection(), ConnectionState::connected);
        syncWait(rig.auth().logout());
        QTRY_COMPARE(rig.path(), QStringLiteral("/auth/login"));
        QVERIFY(rig.signInAs(rig.account));
        QTRY_COMPARE(rig.connection(), ConnectionState::connected);
        QCoreApplication::processEvents();
        QVERIFY2(log.shown.isEmpty(), qPrintable(log.shown.join(QStringLiteral(", "))));
        // A real loss still shows it.
        rig.proxy.setRule([](const FaultProxy::Request&) -> std::optional<FaultProxy::Answer> {
            return FaultProxy::answer(503, "Service Unavailable", R"({"error":"down"})");
        });
        rig.proxy.cutAll();
        QTRY_VERIFY(!log.shown.isEmpty());
        QCOMPARE(log.shown.first(), QStringLiteral("Connection lost \u2014 reconnecting\u2026"));
        rig.proxy.setRule({});
    }

    // Leaving or deleting the server here is the user's own step: it takes them home
    // without telling them what they have just done.
    void ownLeaveIsNotAnnounced_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::newRow("leave") << false;
        QTest::newRow("delete") << true;
    }
    void ownLeaveIsNotAnnounced()
    {
        QFETCH(bool, owner);
        ClientRig rig;
        QVERIFY(rig.start(owner ? rig.owner : rig.account));
        QVERIFY(rig.openChannel());
        ServersNotifier& servers = rig.c.read(serversProvider.ref());
        syncWait(owner ? servers.deleteServer(rig.serverId) : servers.leaveServer(rig.serverId));
        QTRY_COMPARE(rig.path(), QStringLiteral("/home"));
        QCOMPARE(rig.selected(), std::nullopt);
        QTRY_VERIFY(qobject_cast<DmListPanel*>(rig.shell()->channelPane()));
        QTRY_VERIFY(rig.allAnswered());
        QTRY_VERIFY(rig.c.read(serversProvider.ref()).state().isData());
        QVERIFY(rig.toasts().isEmpty());
    }
};

QTEST_MAIN(ClientRecoveryTest)
#include "tst_client_recovery.moc"
