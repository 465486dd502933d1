#pragma once

#include <vector>

#include "core/router/router.h"
#include "core/state/container.h"

namespace ostrim {

// The application's screens, in matching order: the three signed-out forms, the shell with
// its five locations, and the settings page over everything.
std::vector<RouteEntry> appRouteTable(state::Container& container);

} // namespace ostrim
