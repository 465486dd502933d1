#include <QApplication>
#include <QLocale>

#include "app/halvo_app.h"
#include "app/root_window.h"
#include "app/window_setup.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "core/state/container.h"

int main(int argc, char** argv)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the only locale, before any view
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrim"));
    QApplication::setOrganizationName(QStringLiteral("Ostrim"));
    QApplication::setApplicationVersion(QStringLiteral("1.12.0"));

    // Nothing here is caught: a failing store or window step ends start-up before the UI.
    const ostrim::WindowStartOptions windowOptions =
        ostrim::readWindowStartOptions(ostrim::PreferenceStore::instance());
    ostrim::HalvoAppWindow window;
    ostrim::prepareWindow(&window, windowOptions);
    ostrim::showWindow(&window, windowOptions);

    // The container outlives the views that watch it: they are destroyed first, with the window's root.
    ostrim::state::Container container;
    container.read(ostrim::prefsProvider.ref()).load();
    window.setRoot(new ostrim::HalvoApp(container));

    const int rc = QApplication::exec();
    window.setRoot(nullptr);
    return rc;
}
