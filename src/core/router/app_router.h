#pragma once

#include <functional>
#include <memory>

#include "core/router/navigator_key.h"
#include "core/router/router.h"
#include "core/state/state_holder.h"

namespace ostrim {

// The root navigator's key, shared by every router built during the run. The title bar,
// the global shortcuts and the window shell open their dialogs through its current widget
// (nothing happens while it has none).
inline NavigatorKey rootNavigatorKey;

// What the window's router is made of (its screens, its redirect, where it starts), asked
// for each time the router is built. It receives the router's own holder, so whatever it
// watches or listens to there rebuilds the router or acts beside it. The application
// installs its own at start-up; a container without one routes every location to the
// unmatched page.
using RouterSetup = std::function<RouterConfig(state::StateHolder<std::shared_ptr<Router>>& router)>;
inline const state::StateProvider<RouterSetup> routerSetupProvider{};

// The one router of the window, built afresh from the setup whenever what the setup
// watches changes.
std::shared_ptr<Router> buildAppRouter(state::StateHolder<std::shared_ptr<Router>>& self);
inline const state::StateProvider<std::shared_ptr<Router>> routerProvider{buildAppRouter};

// The current router of a container, for views that navigate (never null).
Router& appRouter(state::Container& container);

} // namespace ostrim
