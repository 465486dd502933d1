#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QLocale>
#include <QMetaObject>
#include <QScreen>

#include "app/channel_search_wiring.h"
#include "app/halvo_app.h"
#include "app/halvo_app_shell.h"
#include "app/quit.h"
#include "app/root_window.h"
#include "app/shell_wiring.h"
#include "app/startup_probe.h"
#include "app/window_setup.h"
#include "core/platform/frameless_window.h"
#include "core/platform/process_exit.h"
#include "core/platform/raise_watch.h"
#include "core/platform/single_instance.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "core/startup/first_frame.h"
#include "core/state/container.h"
#include "core/version/version.h"
#include "features/voice/voice_settings.h"

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the only locale, before any view
    // 1. The toolkit.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrim"));
    QApplication::setOrganizationName(QStringLiteral("Ostrim"));
    QApplication::setApplicationVersion(QString::fromLatin1(ostrim::kAppVersion));

    // What the first screen does not need (the credential store, the tray) waits for its
    // first frame.
    ostrim::FirstFrameGate::instance().hold();

    // 2. The single-instance guard: a later start hands over to the running client and ends here.
    ostrim::SingleInstanceGuard* guard = ostrim::ensureSingleInstance(QApplication::arguments());

    // 3. The media engine is not started here: it lives in the media library, which opens
    // with the first call, sound or device list (core/voice_room/media_stack.h), so a start
    // that never needs it never pays for it. A missing or broken engine is told then.

    // 4. The window, from the stored size. Nothing here is caught: a failing store or
    // window step ends start-up before the UI.
    ostrim::WindowStartOptions windowOptions = ostrim::readWindowStartOptions(ostrim::PreferenceStore::instance());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        windowOptions.size = ostrim::fitToScreen(windowOptions.size, screen->availableGeometry().size());
    }
    ostrim::HalvoAppWindow window;
    ostrim::prepareWindow(&window, windowOptions);
    ostrim::watchStartupWindow(&window);
    // Shown from the event loop, once the root view below is in place: the first frame is the
    // finished screen, laid out and polished once, and not an empty window before it.
    QMetaObject::invokeMethod(&window, [&window, windowOptions] { ostrim::showWindow(&window, windowOptions); },
                              Qt::QueuedConnection);
    if (guard) {
        QObject::connect(guard, &ostrim::SingleInstanceGuard::argumentsReceived, &window,
                         [&window] { ostrim::raiseWindow(&window); });
        // The lock already keeps a later start out; a later start that comes before the first
        // frame is raised through the raise file or waits for the socket.
        ostrim::afterFirstFrame(guard, [guard] { guard->listen(); });
    }
    ostrim::watchForRaiseRequests([&window] { ostrim::raiseWindow(&window); });

    // The desktop session's end leaves as the tray's Quit does (a call says goodbye first).
    ostrim::quitOnTerminationSignals(&app, [] { ostrim::quitOstrim(); });

    // 5. The container. It outlives the views that watch it: they are destroyed first,
    // with the window's root.
    ostrim::state::Container container;
    ostrim::applyDevelopmentBackend(container);
    // 6. Every stored preference, then 7. the audio and screen-share settings.
    container.read(ostrim::prefsProvider.ref()).load();
    ostrim::loadAudioSettings(container);

    // 8. The root view, with the views of the features the shell places.
    ostrim::installShellViews();
    ostrim::installChannelSearch();
    auto* root = new ostrim::HalvoApp(container);
    window.setRoot(new ostrim::HalvoAppShell(container, &window, root));
    ostrim::startStartupProbe(root, container, sinceMain);

    const int rc = QApplication::exec();
    window.setRoot(nullptr);
    return rc;
}
