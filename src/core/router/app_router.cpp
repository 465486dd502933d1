#include "core/router/app_router.h"

#include <QPointer>
#include <QTimer>

#include "core/network/api_client_provider.h"
#include "features/auth/auth_notifier.h"

namespace ostrim {

Redirect signInRedirect(bool isLoggedIn)
{
    return [isLoggedIn](const RouteLocation& location) -> std::optional<QString> {
        const bool signInLocation = location.path.startsWith(QLatin1String("/auth"));
        if (!isLoggedIn && !signInLocation) {
            return QStringLiteral("/auth/login");
        }
        if (isLoggedIn && signInLocation) {
            return QStringLiteral("/home");
        }
        return std::nullopt;
    };
}

namespace {

// Signed in only on a settled or reloading value that says so; loading with no earlier
// value, a failure and no data all count as signed out.
bool signedInFlag(AuthNotifier& auth)
{
    const auto& st = auth.state();
    const AuthState* v = st.valueOrNull();
    return v && !st.hasError() && v->isLoggedIn;
}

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
    const bool signedIn = self.watchSelect(authStateProvider.ref(), signedInFlag);

    QPointer<state::Container> container(&self.container());
    self.listen(sessionExpiredProvider.ref(), [container](state::StateHolder<bool>& expired) {
        if (!expired.value()) {
            return;
        }
        // After the listener has returned: the client that raised the flag is still on the stack.
        QTimer::singleShot(0, container.data(), [container] {
            if (!container) {
                return;
            }
            container->read(sessionExpiredProvider.ref()).set(false);
            container->invalidate(authStateProvider.ref());
        });
    });

    RouterConfig config;
    if (const RouteTable table = self.watch(routeTableProvider.ref()).value()) {
        config.routes = table(self.container());
    }
    config.redirect = signInRedirect(signedIn);
    config.initialLocation = QStringLiteral("/home");
    config.navigatorKey = &rootNavigatorKey;
    return std::shared_ptr<Router>(new Router(std::move(config)), retireRouter);
}

Router& appRouter(state::Container& container) { return *container.read(routerProvider.ref()).value(); }

} // namespace ostrim
