#include "core/router/app_router.h"

namespace ostrim {

namespace {

// A replaced router may be the one whose page is handling the very click that signed the
// user in or out: its pages are hidden now and deleted once that event has finished.
void retireRouter(Router* router)
{
    if (Navigator* nav = router->navigator()) {
        nav->hide();
    }
    router->deleteLater();
}

} // namespace

std::shared_ptr<Router> buildAppRouter(state::StateHolder<std::shared_ptr<Router>>& self)
{
    RouterConfig config;
    if (const RouterSetup setup = self.watch(routerSetupProvider.ref()).value()) {
        config = setup(self);
    }
    config.navigatorKey = &rootNavigatorKey;
    return std::shared_ptr<Router>(new Router(std::move(config)), retireRouter);
}

Router& appRouter(state::Container& container) { return *container.read(routerProvider.ref()).value(); }

} // namespace ostrim
