/*
 * Opens and closes the settings page on the router, reading the current path first so that opening
 * it twice does not stack two copies.
 */
#include "core/router/settings_route.h"

#include "core/router/router.h"

namespace ostrim {

namespace {
const QString kSettings = QStringLiteral("/settings");
}

QString _currentPath(const Router* router)
{
    if (!router) {
        return {};
    }
    try {
        return router->location().path;
    } catch (...) {
        return {};
    }
}

void openSettings(Router& router)
{
    if (_currentPath(&router) == kSettings) {
        return;
    }
    router.push(kSettings);
}

// An unreadable path comes back empty, which does not start with "/auth", so it counts as
// reachable.
bool settingsReachable(const Router& router) { return !_currentPath(&router).startsWith(QLatin1String("/auth")); }

void openSettingsUnlessSigningIn(Router& router)
{
    if (settingsReachable(router)) {
        openSettings(router);
    }
}

void closeSettings(Router& router)
{
    if (router.canPop()) {
        router.pop();
    } else {
        router.go(QStringLiteral("/home"));
    }
}

} // namespace ostrim
