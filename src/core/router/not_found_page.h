#pragma once

#include <functional>

#include "core/router/route_location.h"

class QWidget;

namespace ostrim {

// The plain page shown for a location that matches no route, with a way back home.
QWidget* buildNotFoundPage(const RouteMatch& match, std::function<void()> goHome);

} // namespace ostrim
