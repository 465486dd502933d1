// The voice views in the gallery: the channel view in a call with speakers, chips and a
// share, the source picker, the full-screen viewer and the audio settings. They run on a
// session of their own against an in-process local backend with its demo data, with
// scripted rooms, devices and capture sources in place of the system's.
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/network/network_config.h"
#include "core/state/state.h"
#include "core/storage/memory_secure_store.h"
#include "core/storage/plain_store.h"
#include "core/storage/token_storage_provider.h"
#include "core/settings/prefs_controller.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "features/voice/presentation/screen_share_views.h"
#include "features/voice/presentation/voice_channel_view.h"
#include "features/voice/presentation/voice_devices_panel.h"
#include "features/voice/scripted_devices.h"
#include "features/voice/scripted_room.h"
#include "features/voice/voice_session_notifier.h"
#include "features/voice/voice_settings.h"
#include "gallery_section.h"
#include "shared/widgets/app_dialog.h"
#include "tools/devbackend/demo_seed.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_voice.h"
#include "voice_demo.h"

namespace ostrim::gallery {

namespace {

// A separate store from the one in the servers demo, although the function has the same name: both
// are local to their files, so the two sessions do not share what they save.
MemoryPlainStore& plainStore()
{
    static MemoryPlainStore store;
    return store;
}

// Two screens with pictures and three windows that cover the awkward cases: a title too long for
// its tile, a window with neither title nor picture, and one with a title but no picture.
QList<voice::CaptureSource> demoSources()
{
    using testing::demoScreen;
    using testing::png;
    using T = voice::CaptureSource::Type;
    return {
        {QStringLiteral("screen:0"), QStringLiteral("Built-in display"), T::screen,
         png(demoScreen(QSize(320, 180), QColor(0x7c, 0x5c, 0xfc)))},
        {QStringLiteral("screen:1"), QStringLiteral("DELL U2720Q"), T::screen,
         png(demoScreen(QSize(320, 180), QColor(0x10, 0xb9, 0x81)))},
        {QStringLiteral("window:101"), QStringLiteral("voice_session_notifier.cpp — Ostrim — a very long editor title"),
         T::window, png(demoScreen(QSize(320, 200), QColor(0xec, 0x48, 0x99)))},
        {QStringLiteral("window:102"), QString(), T::window, {}},
        {QStringLiteral("window:103"), QStringLiteral("Terminal"), T::window, {}},
    };
}

} // namespace

// Builds the session once and keeps it until the process ends. The overrides have to be in place
// before the first read of the container, because a provider that has already been created would
// have used the real storage, endpoints or preferences. Signing in comes last and is not waited
// for; callers check signedIn().
VoiceDemo& VoiceDemo::instance()
{
    static VoiceDemo* demo = [] {
        auto* d = new VoiceDemo;
        dev::DevBackendOptions options;
        options.demoData = true;
        d->backend = std::make_unique<dev::DevBackend>(options);
        d->backend->start();
        d->backend->module<dev::VoiceModule>().configure(QStringLiteral("wss://voice.demo"), QStringLiteral("demo"),
                                                          QStringLiteral("demo-secret"));
        d->container = std::make_unique<state::Container>();
        state::Container& c = *d->container;
        auto tokens = std::make_shared<TokenStorage>(std::make_unique<MemorySecureStore>(),
                                                     []() -> PlainStore& { return plainStore(); });
        c.overrideProvider(tokenStorageProvider.ref(), [tokens] {
            return std::make_unique<state::StateHolder<std::shared_ptr<TokenStorage>>>([tokens](auto&) { return tokens; });
        });
        const Endpoints endpoints{d->backend->apiBase(), d->backend->websocketUrl()};
        c.overrideProvider(endpointsProvider.ref(), [endpoints] {
            return std::make_unique<state::StateHolder<Endpoints>>([endpoints](auto&) { return endpoints; });
        });
        // The preferences file lies in the demo's temporary directory, so changes made in the
        // voice sections do not reach the user's own settings.
        d->prefs = std::make_unique<PreferenceStore>(d->dir.filePath(QStringLiteral("prefs.json")));
        // The controller borrows the store through a plain pointer; d->prefs remains the owner.
        PreferenceStore* store = d->prefs.get();
        c.overrideProvider(prefsProvider.ref(), [store] { return std::make_unique<PrefsController>(store); });
        const dev::DevBackend::Account alice = d->backend->demoAccounts().first();
        // The scripted rooms are given the id of the account that logs in below, so the local
        // person in a call and the signed-in user are the same.
        d->script = testing::useScriptedRooms(c, alice.id);
        // Three inputs and one output. The input without a name is there to show how the panel
        // labels a device that reports none.
        d->devices = testing::useScriptedDevices(
            c, {{QStringLiteral("audioinput"), QStringLiteral("default"), QStringLiteral("Default")},
                {QStringLiteral("audioinput"), QStringLiteral("usb-headset"), QStringLiteral("USB headset microphone")},
                {QStringLiteral("audioinput"), QStringLiteral("array"), QString()},
                {QStringLiteral("audiooutput"), QStringLiteral("speakers"), QStringLiteral("Speakers (Realtek)")}});
        c.overrideProvider(captureSourceListerProvider.ref(), [] {
            return std::make_unique<state::StateHolder<CaptureSourceLister>>([](auto&) {
                // The lister has to return a task, so the fixed list is wrapped in a coroutine
                // that ends at once without waiting for anything.
                return CaptureSourceLister([]() -> QCoro::Task<QList<voice::CaptureSource>> { co_return demoSources(); });
            });
        });
        // Runs after the overrides, so what is loaded comes from the demo's own file, and before
        // the login, so the settings are in place by the time a call can start.
        c.read(prefsProvider.ref()).load();
        loadAudioSettings(c);
        c.read(authStateProvider.ref()).login(alice.email, alice.password);
        return d;
    }();
    return *demo;
}

bool VoiceDemo::signedIn() const { return signedInUserId(*container).has_value(); }

QString VoiceDemo::loungeId() { return dev::demoId(QStringLiteral("channel:lounge")); }

// Runs on each callChanged signal and so may be called many times for one room, but it fills a
// given room once. Running the body twice would add Bob and Carol again and turn Carol's local
// mute back off.
void VoiceDemo::dressCall()
{
    // The cast is unchecked. It holds because useScriptedRooms() was applied to this container;
    // with another kind of room it would be undefined behaviour. A null room stays null and is
    // caught below.
    auto* room = static_cast<testing::ScriptedRoom*>(container->read(voiceSessionProvider.ref()).room());
    if (!room || dressed == room) {
        return;
    }
    // Noted before the people are added, so if a step below raises callChanged again, the nested
    // call returns at the check above. As a QPointer it turns null when the room is destroyed, so
    // the room of a later call is filled in its turn.
    dressed = room;
    const QString bob = dev::demoId(QStringLiteral("user:bob"));
    const QString carol = dev::demoId(QStringLiteral("user:carol"));
    // A new picture for each room. The demo and Bob's entry share it, while Carol is added without
    // one and so has no share to show.
    share = std::make_shared<testing::ScriptedVideo>(testing::demoScreen(QSize(1280, 720), QColor(0x7c, 0x5c, 0xfc)), true);
    room->addRemote(bob, share);
    room->addRemote(carol);
    room->setSpeakers({bob});
    room->microphone->level = 0.3;
    // This is a toggle, not a setter: it mutes Carol because she starts out unmuted for this user.
    container->read(voiceSessionProvider.ref()).toggleUserLocalMute(carol);
}

// Shows the voice channel view once the demo session is signed in (the view joins on show).
class LaterVoiceView : public QWidget {
public:
    LaterVoiceView()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        VoiceDemo& demo = VoiceDemo::instance();
        // Sign-in may end after this widget is built, so place() is tried again whenever the auth
        // state changes.
        _auth = demo.container->watch(authStateProvider.ref(), [this] { place(); });
        // Connected before place() can create the view, so the call that the view joins is not
        // missed.
        _call = QObject::connect(&demo.container->read(voiceSessionProvider.ref()), &VoiceSessionNotifier::callChanged,
                                 this, [] { VoiceDemo::instance().dressCall(); });
        // Covers a session that is already signed in, where no further auth change may come.
        place();
    }
    // Disconnects before the base class destroys the child view. Left to QObject, the connection
    // would last until after the children are gone, and a call ending with the view could still
    // run dressCall().
    ~LaterVoiceView() override { QObject::disconnect(_call); }

private:
    // Does nothing until the user is signed in, and nothing again once the view exists, so
    // repeated auth changes do not stack up views or join twice.
    void place()
    {
        VoiceDemo& demo = VoiceDemo::instance();
        if (_view || !demo.signedIn()) {
            return;
        }
        _view = new VoiceChannelView(*demo.container, VoiceDemo::loungeId(), QStringLiteral("Lounge"), this);
        // If this widget is already on screen, adding the view to the layout also gets it shown,
        // and that is what makes it join.
        layout()->addWidget(_view);
    }
    // Turns null if the view is destroyed, after which the next auth change can build a new one.
    QPointer<VoiceChannelView> _view;
    state::Watch _auth;
    QMetaObject::Connection _call;
};

QList<GallerySection> voiceSections()
{
    return {
        {QStringLiteral("Voice channel"),
         [] {
             auto* view = new LaterVoiceView;
             // The widget is empty until sign-in ends, so the fixed size holds its place in the
             // gallery from the start.
             view->setFixedSize(640, 620);
             return static_cast<QWidget*>(view);
         }},
        {QStringLiteral("Voice devices"),
         [] {
             // Unlike the voice channel, these panels are built at once, without waiting for
             // sign-in.
             VoiceDemo& demo = VoiceDemo::instance();
             auto* body = new QWidget;
             auto* column = new QVBoxLayout(body);
             column->setContentsMargins(0, 0, 0, 0);
             column->addWidget(new VoiceDevicesPanel(*demo.container));
             column->addWidget(new VoiceProcessingGroup(*demo.container));
             // Just the width is fixed; the height follows the two groups in the column.
             body->setFixedWidth(560);
             return body;
         }},
    };
}

} // namespace ostrim::gallery
