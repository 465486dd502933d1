// The media library (voice, audio devices, sounds over Qt Multimedia) is opened by the first
// call, not by the start: signing in and browsing leave it and Qt Multimedia unmapped.
// A process of its own, so nothing before it has opened the library.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/halvo_app.h"
#include "app/root_window.h"
#include "app/shell_wiring.h"
#include "core/network/realtime_providers.h"
#include "core/router/router.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "core/voice_room/media_stack.h"
#include "features/auth/presentation/auth_form.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/session_fixture.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/servers/presentation/server_icon.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "features/servers/selected_server.h"
#include "features/shell/presentation/app_shell.h"
#include "features/voice/presentation/voice_channel_view.h"
#include "shared/widgets/kit_button.h"
#include "tools/devbackend/dev_store.h"
#include "tools/devbackend/dev_voice.h"

using namespace ostrim;

namespace {

// Whether a shared object whose file name contains `name` is mapped into this process.
bool mapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

QWidget* shownPage(HalvoApp* app)
{
    Router* r = app->router();
    if (Navigator* shell = r->shellNavigator()) {
        return shell->top();
    }
    return r->navigator()->top();
}

// The first channel of `type` in `server`.
QString channelOf(const dev::Store& store, const QString& server, const QString& type)
{
    for (auto it = store.channels.begin(); it != store.channels.end(); ++it) {
        if (it.value().value(QStringLiteral("type")).toString() == type &&
            it.value().value(QStringLiteral("server_id")).toString() == server) {
            return it.key();
        }
    }
    return {};
}

// A server of `userId` that holds a text and a voice channel.
QString serverWithVoice(const dev::Store& store, const QString& userId)
{
    for (auto it = store.servers.begin(); it != store.servers.end(); ++it) {
        if (store.members.value(it.key()).contains(userId) && !channelOf(store, it.key(), QStringLiteral("text")).isEmpty() &&
            !channelOf(store, it.key(), QStringLiteral("voice")).isEmpty()) {
            return it.key();
        }
    }
    return {};
}

} // namespace

class MediaLoadingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyACallOpensTheMediaLibrary()
    {
        QTemporaryDir dir;
        auto store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json")));
        PreferenceStore::setInstance(store.get());
        installShellViews();
        dev::DevBackendOptions options = testing::BackendFixture::makeOptions();
        options.demoData = true;
        testing::SessionFixture f({}, {}, options);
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
        QTRY_COMPARE(f.c.read(connectionStateProvider.ref()).value(), ConnectionState::connected);
        // Its server is chosen in the rail, as a user would.
        const dev::Store& data = f.backend.store();
        const QString server = serverWithVoice(data, demo.id);
        QVERIFY(!server.isEmpty());
        auto* shell = root->findChild<AppShell*>();
        QVERIFY(shell);
        auto* rail = qobject_cast<ServerListSidebar*>(shell->rail());
        QVERIFY(rail);
        const QString serverName = data.servers.value(server).value(QStringLiteral("name")).toString();
        const auto railIcon = [&]() -> detail::ServerIcon* {
            for (detail::ServerIcon* icon : rail->serverIcons()) {
                if (icon->toolTip() == serverName) {
                    return icon;
                }
            }
            return nullptr;
        };
        QTRY_VERIFY(railIcon());
        QTest::mouseClick(railIcon(), Qt::LeftButton);
        QTRY_COMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::optional<QString>(server));
        root->router()->go(QStringLiteral("/channel/") + channelOf(data, server, QStringLiteral("text")));
        auto* screen = qobject_cast<ChannelScreen*>(shownPage(root));
        QVERIFY(screen);
        // Some demo channels hold no messages yet.
        QTRY_VERIFY(screen->listState() == QLatin1String("list") || screen->listState() == QLatin1String("empty"));

        QVERIFY(!voice::mediaStackLoaded());
        QVERIFY(!mapped("libostrim_media"));
        QVERIFY(!mapped("libQt6Multimedia"));

        // Opening a voice channel joins it, and the join opens the library, whether or not
        // the call then connects.
        // A voice server nobody listens on: the call is given a token and then fails to connect.
        f.backend.module<dev::VoiceModule>().configure(QStringLiteral("ws://127.0.0.1:1"), QStringLiteral("key"),
                                                      QStringLiteral("secret"));
        root->router()->go(QStringLiteral("/channel/") + channelOf(data, server, QStringLiteral("voice")));
        VoiceChannelView* view = nullptr;
        QTRY_VERIFY((view = root->findChild<VoiceChannelView*>()) && view->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(mapped("libostrim_media"), 15000);
        QVERIFY(voice::mediaStackLoaded());
        QVERIFY(mapped("libQt6Multimedia"));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isJoining(), 30000);
        window.setRoot(nullptr);
        PreferenceStore::setInstance(nullptr);
    }
};

QTEST_MAIN(MediaLoadingTest)
#include "tst_media_loading.moc"
