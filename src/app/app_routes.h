#pragma once

#include <functional>
#include <vector>

#include "core/router/app_router.h"
#include "core/router/router.h"
#include "core/state/container.h"

namespace ostrim {

// The router's one redirect for a router built with this sign-in flag: signed out, every
// location but the sign-in ones ("/auth…") goes to "/auth/login"; signed in, the sign-in
// ones go to "/home".
Redirect signInRedirect(bool isLoggedIn);

// The window's router as the session shapes it, with the screens of `table`: a new one
// (starting at "/home", then redirected) whenever the signed-in flag changes; the end of a
// session resets the expiry flag and rebuilds the session state, which signs out and so
// lands on "/auth/login".
using RouteTable = std::function<std::vector<RouteEntry>(state::Container&)>;
RouterSetup sessionRouting(RouteTable table);

// The application's screens, in matching order: the three signed-out forms, the shell with
// its five locations, and the settings page over everything.
std::vector<RouteEntry> appRouteTable(state::Container& container);

} // namespace ostrim
