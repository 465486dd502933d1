#pragma once

#include <QString>

namespace ostrim {

class Router;

// The router's current path; the empty text when it cannot be read.
QString _currentPath(const Router* router);
// Pushes "/settings" unless it is already shown, so closing returns to the page below.
void openSettings(Router& router);
// Back to the page below the settings page, or "/home" when there is none.
void closeSettings(Router& router);

} // namespace ostrim
