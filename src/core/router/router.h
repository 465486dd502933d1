#pragma once

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QObject>
#include <QPointer>

#include "core/router/navigator.h"
#include "core/router/navigator_key.h"
#include "core/router/route_location.h"

namespace ostrim {

using RouteBuilder = std::function<QWidget*(const RouteMatch&)>;

// One location pattern and the page it shows.
struct Route {
    QString pattern;
    RouteBuilder builder;
    // Identity of the screen: going to a location whose key equals the shown one's keeps the
    // screen as it is. Without a key the screen is kept only for the very same path.
    std::function<QString(const RouteMatch&)> viewKey;
    PageTransition transition = PageTransition::standard;
};

// Routes shown inside a nested navigator that the shell's builder wraps. The shell has no
// path of its own and stays in place while its routes change.
struct ShellRoute {
    std::function<QWidget*(Navigator* shellNavigator)> builder;
    std::vector<Route> routes;
};

using RouteEntry = std::variant<Route, ShellRoute>;

// A location to go to instead, or nothing to stay.
using Redirect = std::function<std::optional<QString>(const RouteLocation&)>;

struct RouterConfig {
    // In matching order.
    std::vector<RouteEntry> routes;
    // Runs before the first location and before every go and push.
    Redirect redirect;
    QString initialLocation = QStringLiteral("/");
    // The key the root navigator is published under; none for a router of its own.
    NavigatorKey* navigatorKey = nullptr;
    // Where the page for an unmatched location leads back to.
    QString homeLocation = QStringLiteral("/home");
};

// Maps locations to pages. Its history is a list of locations: go replaces it, push adds
// one, pop removes the last. Pages of consecutive locations inside the same shell share
// that shell.
class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(RouterConfig config, QObject* parent = nullptr);
    ~Router() override;

    // The root navigator; the application puts it in its window.
    Navigator* navigator() const { return _root.data(); }
    // The shell's nested navigator while a shell location is shown, else nullptr.
    Navigator* shellNavigator() const;

    void go(const QString& location);
    void push(const QString& location);
    void pop();
    bool canPop() const { return _history.size() > 1; }

    RouteLocation location() const;
    // Every location in the history, oldest first.
    QList<RouteLocation> history() const;

    // The most redirects followed for one navigation before it counts as a loop.
    static constexpr int redirectLimit = 5;

Q_SIGNALS:
    void locationChanged(const RouteLocation& location);

private:
    struct Resolved {
        RouteLocation location;
        int top = -1;   // index into the route table; -1 when nothing matched
        int child = -1; // index among a shell's routes
        QMap<QString, QString> params;
    };
    Resolved resolve(const QString& location) const;
    Resolved match(const RouteLocation& location) const;
    const Route* routeOf(const Resolved& r) const;
    PageSpec pageFor(const Resolved& r);
    void setHistory(QList<Resolved> history);
    void render();

    RouterConfig _config;
    QPointer<Navigator> _root;
    QList<Resolved> _history;
    bool _rendering = false;
    bool _renderAgain = false;
};

} // namespace ostrim
