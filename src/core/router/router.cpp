/*
 * Keeps a history of resolved locations and makes the navigators' page stacks match it. A
 * navigation builds a new history and hands it to setHistory, which renders it and then signals
 * the change. On the way in, resolve follows redirects and match picks the route; render then
 * turns the entries into page specs, whose keys decide whether a page is kept or built. Locations
 * of a shell go to the navigator nested in it.
 */
#include "core/router/router.h"

#include "core/logging/log_categories.h"
#include "core/router/dialog_host.h"
#include "core/router/not_found_page.h"

namespace ostrim {

namespace {
// Set on the shell's page, because its builder may return a widget that wraps the navigator.
const char* const kShellNavigatorProperty = "ostrimShellNavigator";
const char* const kRouterProperty = "ostrimRouter";

Navigator* shellNavigatorOf(const QWidget* shell)
{
    return shell ? qobject_cast<Navigator*>(shell->property(kShellNavigatorProperty).value<QObject*>()) : nullptr;
}
} // namespace

Router::Router(RouterConfig config, QObject* parent) : QObject(parent), _config(std::move(config)), _root(new Navigator)
{
    _root->setObjectName(QStringLiteral("rootNavigator"));
    // Views inside the pages find their router through it (routerFor).
    _root->setProperty(kRouterProperty, QVariant::fromValue<QObject*>(this));
    DialogHost::install(_root);
    if (_config.navigatorKey) {
        _config.navigatorKey->attach(_root);
    }
    // Comes last because it already builds the initial pages, and their views may look for the
    // router or the navigator key.
    setHistory({resolve(_config.initialLocation)});
}

Router::~Router()
{
    // The navigator belongs to the window once it is shown there; it still goes with its
    // router, so the pages never outlive the table that built them.
    delete _root.data();
}

Navigator* Router::shellNavigator() const { return _root ? shellNavigatorOf(_root->top()) : nullptr; }

RouteLocation Router::location() const { return _history.isEmpty() ? RouteLocation{} : _history.last().location; }

QList<RouteLocation> Router::history() const
{
    QList<RouteLocation> out;
    for (const Resolved& r : _history) {
        out.append(r.location);
    }
    return out;
}

void Router::go(const QString& location) { setHistory({resolve(location)}); }

void Router::push(const QString& location)
{
    // Earlier entries keep their match; only the new location goes through the redirect.
    QList<Resolved> next = _history;
    next.append(resolve(location));
    setHistory(std::move(next));
}

void Router::pop()
{
    if (!canPop()) {
        return;
    }
    // The location that comes back is not resolved again, so no redirect runs for it.
    QList<Resolved> next = _history;
    next.removeLast();
    setHistory(std::move(next));
}

Router::Resolved Router::resolve(const QString& location) const
{
    QString current = location;
    // With a limit of 5 the redirect is asked up to six times: five hops, then a check that the
    // last target stays. A sixth hop counts as a loop.
    for (int hops = 0; hops <= redirectLimit; ++hops) {
        const RouteLocation loc = RouteLocation::parse(current);
        const std::optional<QString> to = _config.redirect ? _config.redirect(loc) : std::nullopt;
        // Both sides are parsed, so a redirect from "/home" to "/home/" counts as staying.
        if (!to || RouteLocation::parse(*to) == loc) {
            return match(loc);
        }
        current = *to;
    }
    // A redirect loop: show the page for a location that leads nowhere.
    qCWarning(lcRouter, "[Router] redirect loop at %s", qPrintable(current));
    // Its top stays -1, which makes pageFor build the not-found page.
    Resolved lost;
    lost.location = RouteLocation::parse(current);
    return lost;
}

Router::Resolved Router::match(const RouteLocation& location) const
{
    Resolved r;
    r.location = location;
    // The first match wins: with "/dm/:id" ahead of "/dm/new", the second is never reached.
    for (int top = 0; top < int(_config.routes.size()); ++top) {
        const RouteEntry& entry = _config.routes.at(top);
        if (const auto* route = std::get_if<Route>(&entry)) {
            if (auto params = matchRoutePattern(route->pattern, location.path)) {
                r.top = top;
                r.params = *params;
                return r;
            }
            continue;
        }
        const auto& shell = std::get<ShellRoute>(entry);
        for (int child = 0; child < int(shell.routes.size()); ++child) {
            if (auto params = matchRoutePattern(shell.routes.at(child).pattern, location.path)) {
                r.top = top;
                r.child = child;
                r.params = *params;
                return r;
            }
        }
    }
    return r;
}

const Route* Router::routeOf(const Resolved& r) const
{
    if (r.top < 0) {
        return nullptr;
    }
    const RouteEntry& entry = _config.routes.at(r.top);
    if (const auto* route = std::get_if<Route>(&entry)) {
        return route;
    }
    // A match in a shell sets child along with top, so the index is valid here. The pointer refers
    // into _config.
    return &std::get<ShellRoute>(entry).routes.at(r.child);
}

PageSpec Router::pageFor(const Resolved& r)
{
    const RouteMatch m{r.location.path, r.params, r.location.query};
    const Route* route = routeOf(r);
    PageSpec spec;
    if (!route) {
        QPointer<Router> self(this);
        const QString home = _config.homeLocation;
        spec.key = QStringLiteral("unmatched:") + r.location.path;
        spec.build = [m, self, home] {
            return buildNotFoundPage(m, [self, home] {
                if (self) {
                    self->go(home);
                }
            });
        };
        return spec;
    }
    // Without a viewKey a change of query alone keeps the page: "/channel/42?jump=7" after
    // "/channel/42" does not run the builder again.
    const QString identity = route->viewKey ? route->viewKey(m) : r.location.path;
    // The table indices keep equal identities of different routes apart: "/dm/7" at child 2 of
    // entry 1 gives "route:1.2:/dm/7".
    spec.key = QStringLiteral("route:%1.%2:").arg(r.top).arg(r.child) + identity;
    spec.transition = route->transition;
    RouteBuilder builder = route->builder;
    spec.build = [builder, m]() -> QWidget* { return builder ? builder(m) : nullptr; };
    return spec;
}

void Router::setHistory(QList<Resolved> history)
{
    const RouteLocation before = location();
    const bool first = _history.isEmpty();
    _history = std::move(history);
    if (_rendering) {
        // A navigation from inside a builder: finished once the current pass is done.
        _renderAgain = true;
        return;
    }
    _rendering = true;
    do {
        _renderAgain = false;
        render();
    } while (_renderAgain);
    _rendering = false;
    // Navigations made during the loop returned early above, so they are covered by this one
    // signal, with the final location.
    if (first || !(location() == before)) {
        Q_EMIT locationChanged(location());
    }
}

void Router::render()
{
    if (!_root) {
        return;
    }
    QList<PageSpec> rootPages;
    for (qsizetype i = 0; i < _history.size();) {
        const Resolved& r = _history.at(i);
        const bool inShell = r.top >= 0 && std::holds_alternative<ShellRoute>(_config.routes.at(r.top));
        if (!inShell) {
            rootPages.append(pageFor(r));
            ++i;
            continue;
        }
        // Consecutive locations of one shell stack up inside its navigator.
        QList<PageSpec> inner;
        const int top = r.top;
        // For locations A, S1, S2, B with S1 and S2 in one shell, the root gets three pages: A,
        // the shell holding both, and B.
        for (; i < _history.size() && _history.at(i).top == top; ++i) {
            inner.append(pageFor(_history.at(i)));
        }
        auto shellBuilder = std::get<ShellRoute>(_config.routes.at(top)).builder;
        PageSpec shell;
        shell.key = QStringLiteral("shell:%1").arg(top);
        shell.build = [shellBuilder]() -> QWidget* {
            auto* nav = new Navigator;
            nav->setObjectName(QStringLiteral("shellNavigator"));
            QWidget* w = shellBuilder ? shellBuilder(nav) : nullptr;
            // Without a widget from the builder the bare navigator is the page. A navigator the
            // builder left without a parent is given to its widget, which then owns it.
            if (!w) {
                w = nav;
            } else if (w != nav && !nav->parent()) {
                nav->setParent(w);
            }
            w->setProperty(kShellNavigatorProperty, QVariant::fromValue<QObject*>(nav));
            return w;
        };
        // The inner pages are set here and not in build, which does not run again for a kept
        // shell.
        shell.update = [inner](QWidget* w) {
            if (Navigator* nav = shellNavigatorOf(w)) {
                nav->setPages(inner);
            }
        };
        rootPages.append(shell);
    }
    // Page builders run only from here on, after the loop over _history, so one that navigates can
    // replace the history without upsetting that loop.
    _root->setPages(rootPages);
}

} // namespace ostrim
