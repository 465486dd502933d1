/*
 * Finds a view's router by walking up its parents to a navigator that carries one as a property. A
 * RouterLink repeats the search at each use, since a view can be placed elsewhere, and moves its
 * signal connection when the answer differs.
 */
#include "core/router/router_lookup.h"

#include <QWidget>

#include "core/router/app_router.h"
#include "core/router/router.h"

namespace ostrim {

namespace {

// The property name must equal kRouterProperty in router.cpp, under which the router stores
// itself.
Router* routerOf(const QWidget* navigator)
{
    return navigator ? qobject_cast<Router*>(navigator->property("ostrimRouter").value<QObject*>()) : nullptr;
}

} // namespace

Router* routerFor(const QWidget* view)
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        if (Router* r = routerOf(w)) {
            return r;
        }
    }
    return routerOf(rootNavigatorKey.currentWidget());
}

RouterLink::RouterLink(QWidget* view) : QObject(view), _view(view) {}

Router* RouterLink::router()
{
    Router* now = routerFor(_view);
    // The connection is first made here, so a link that was never used signals nothing.
    if (now != _router) {
        QObject::disconnect(_connection);
        _router = now;
        if (now) {
            _connection = connect(now, &Router::locationChanged, this, &RouterLink::locationChanged);
        }
    }
    return now;
}

QString RouterLink::location()
{
    Router* r = router();
    return r ? r->location().toString() : QString();
}

void RouterLink::go(const QString& location)
{
    if (Router* r = router()) {
        r->go(location);
    }
}

void openScreen(Router* router, const QString& location)
{
    if (!router) {
        return;
    }
    router->go(location);
    // Asked for after go, since the navigation may have put another shell, or none, on top.
    if (Navigator* shell = router->shellNavigator()) {
        shell->focusTopPage();
    }
}

void RouterLink::open(const QString& location) { openScreen(router(), location); }

} // namespace ostrim
