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
#include "features/voice/presentation/voice_channel_view.h"
#include "shared/widgets/kit_button.h"
#include "tools/devbackend/dev_store.h"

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

// The first channel of `type` in a server the account is a member of.
QString channelOf(const dev::Store& store, const QString& userId, const QString& type)
{
    for (auto it = store.channels.begin(); it != store.channels.end(); ++it) {
        const QString server = it.value().value(QStringLiteral("server_id")).toString();
        if (it.value().value(QStringLiteral("type")).toString() == type && store.members.value(server).contains(userId)) {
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
        const QString text = channelOf(f.backend.store(), demo.id, QStringLiteral("text"));
        QVERIFY(!text.isEmpty());
        root->router()->go(QStringLiteral("/channel/") + text);
        auto* screen = qobject_cast<ChannelScreen*>(shownPage(root));
        QVERIFY(screen);
        QTRY_COMPARE(screen->listState(), QStringLiteral("list"));

        QVERIFY(!voice::mediaStackLoaded());
        QVERIFY(!mapped("libostrim_media"));
        QVERIFY(!mapped("libQt6Multimedia"));

        // Joining a voice channel opens it, whether or not the call then connects.
        const QString voiceChannel = channelOf(f.backend.store(), demo.id, QStringLiteral("voice"));
        QVERIFY(!voiceChannel.isEmpty());
        root->router()->go(QStringLiteral("/channel/") + voiceChannel);
        VoiceChannelView* view = nullptr;
        QTRY_VERIFY((view = root->findChild<VoiceChannelView*>()) && view->joinButton() && view->joinButton()->isVisible());
        QTest::mouseClick(view->joinButton(), Qt::LeftButton);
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
