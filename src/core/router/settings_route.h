#pragma once

#include <QString>

namespace ostrim {

class Router;

// The router's current path; the empty text when it cannot be read.
QString _currentPath(const Router* router);
// Pushes "/settings" unless it is already shown, so closing returns to the page below.
void openSettings(Router& router);
// Whether the settings page can be opened from where the router is: not from the sign-in
// screens, where the sign-in redirect would turn the push into a second sign-in page.
bool settingsReachable(const Router& router);
// openSettings for the keys and the palette, which also work on the sign-in screens: there
// it does nothing.
void openSettingsUnlessSigningIn(Router& router);
// Back to the page below the settings page, or "/home" when there is none.
void closeSettings(Router& router);

} // namespace ostrim
