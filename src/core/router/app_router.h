#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/router/navigator_key.h"
#include "core/router/router.h"
#include "core/state/state_holder.h"

namespace ostrim {

// The root navigator's key, shared by every router built during the run. The title bar,
// the global shortcuts and the window shell open their dialogs through its current widget
// (nothing happens while it has none).
inline NavigatorKey rootNavigatorKey;

// The router's one redirect for a router built with this sign-in flag: signed out, every
// location but the sign-in ones ("/auth…") goes to "/auth/login"; signed in, the sign-in
// ones go to "/home".
Redirect signInRedirect(bool isLoggedIn);

// The screens of the application, in matching order. The application installs its table
// at start-up; a container without one routes every location to the unmatched page.
using RouteTable = std::function<std::vector<RouteEntry>(state::Container&)>;
inline const state::StateProvider<RouteTable> routeTableProvider{};

// The one router of the window. A new one (starting at "/home", then redirected) is
// built whenever the signed-in flag changes; the end of a session resets the expiry flag
// and rebuilds the session state, which signs out and so lands on "/auth/login".
std::shared_ptr<Router> buildAppRouter(state::StateHolder<std::shared_ptr<Router>>& self);
inline const state::StateProvider<std::shared_ptr<Router>> routerProvider{buildAppRouter};

// The current router of a container, for views that navigate (never null).
Router& appRouter(state::Container& container);

} // namespace ostrim
