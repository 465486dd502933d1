#pragma once

#include <functional>
#include <vector>

#include "core/router/app_router.h"
#include "core/state/container.h"
#include "features/auth/auth_notifier.h"

namespace ostrim::testing {

// Puts the screens of `table` behind a router that follows the session as the
// application's does: built again whenever the signed-in flag changes, standing on
// "/home" signed in and on "/auth/login" signed out.
inline void installSessionRouter(state::Container& c, std::function<std::vector<RouteEntry>(state::Container&)> table)
{
    c.read(routerSetupProvider.ref()).set([table = std::move(table)](state::StateHolder<std::shared_ptr<Router>>& self) {
        const bool signedIn = self.watchSelect(authStateProvider.ref(), isSignedIn);
        RouterConfig config;
        config.routes = table(self.container());
        config.initialLocation = signedIn ? QStringLiteral("/home") : QStringLiteral("/auth/login");
        return config;
    });
}

} // namespace ostrim::testing
