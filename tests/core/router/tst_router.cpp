/*
 * Checks the router from single pattern matches up to whole navigations. The table-driven cases
 * cover matching a path, normalising location text and carrying ids into a location and back. The
 * others build a Router from a Table, whose screen builders count and record what they make, then
 * drive it with go, push and pop and compare build counts, the top widget and stack depths. Those
 * builders point back into the Table, so a test declares it before its Router and lets it live
 * longer. Reduced motion is a static setting, put back after each test.
 */
#include <QSignalSpy>
#include <QTest>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>
#include <vector>

#include "core/router/app_router.h"
#include "core/router/dialog_host.h"
#include "core/router/locations.h"
#include "core/router/router.h"
#include "core/router/settings_route.h"
#include "core/theme/tokens.h"

using namespace ostrim;

namespace {

// The application's table with stand-in screens that record what they were built with.
struct Table {
    // Build count by screen name. It tells a screen that was kept from one that was rebuilt to
    // look the same; a name that was never built reads as 0.
    QMap<QString, int> builds;
    // Matches in build order, so last() belongs to the newest screen. The shell's builder adds
    // nothing here.
    QList<RouteMatch> matches;
    // The config is made before the Router exists, so the pointer is filled in afterwards. The
    // /bounce builder dereferences it, so a test must set it before going there.
    Router* router = nullptr; // for screens that navigate while being built

    // Records the build, then returns a label without a parent. The object name is what tests
    // compare; the text ends in the channel id, or in a bare space for routes that have no such
    // parameter.
    QWidget* screen(const QString& name, const RouteMatch& m)
    {
        ++builds[name];
        matches.append(m);
        auto* w = new QLabel(name + QLatin1Char(' ') + m.params.value(QStringLiteral("channelId")));
        w->setObjectName(name);
        return w;
    }
    // Wraps screen() as a route builder. The key function may be left empty; channel and dm pass
    // one so that their id takes part in deciding whether a screen can be kept.
    Route route(const QString& pattern, const QString& name, std::function<QString(const RouteMatch&)> key = {},
                PageTransition t = PageTransition::standard)
    {
        // The name is captured by value because the builder runs long after this call has
        // returned. Capturing this means the Table must not be moved or copied while a router uses
        // its routes.
        return Route{pattern, [this, name](const RouteMatch& m) { return screen(name, m); }, std::move(key), t};
    }

    // signedIn does no more than choose the first location. No redirect is installed, so a test
    // that needs one adds it to the returned config before building the Router.
    RouterConfig config(bool signedIn, NavigatorKey* key = nullptr)
    {
        RouterConfig c;
        c.routes.emplace_back(route(QStringLiteral("/auth/login"), QStringLiteral("login")));
        c.routes.emplace_back(route(QStringLiteral("/auth/register"), QStringLiteral("register")));
        c.routes.emplace_back(route(QStringLiteral("/auth/forgot-password"), QStringLiteral("forgot")));
        ShellRoute shell;
        // The shell receives the inner navigator and puts it in its layout, which makes it a child
        // of the shell widget. Screens of the shell's routes then change inside it while the shell
        // itself stays.
        shell.builder = [this](Navigator* nav) {
            ++builds[QStringLiteral("shell")];
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("shell"));
            auto* l = new QVBoxLayout(w);
            l->addWidget(nav);
            return w;
        };
        shell.routes.push_back(route(QStringLiteral("/home"), QStringLiteral("home")));
        // The key is made from the parameter alone: /channel/1 and /channel/1?jump=5 both give
        // channel-1 and share a screen, while /channel/2 gives channel-2 and needs a new one.
        shell.routes.push_back(route(QStringLiteral("/channel/:channelId"), QStringLiteral("channel"),
                                     [](const RouteMatch& m) { return QStringLiteral("channel-") + m.params.value("channelId"); }));
        shell.routes.push_back(route(QStringLiteral("/friends"), QStringLiteral("friends")));
        // The prefix differs from the channel route's, so a direct message and a channel with the
        // same id never share a key.
        shell.routes.push_back(route(QStringLiteral("/dm/:dmChannelId"), QStringLiteral("dm"),
                                     [](const RouteMatch& m) { return QStringLiteral("dm-") + m.params.value("dmChannelId"); }));
        shell.routes.push_back(route(QStringLiteral("/server/:serverId/pulls"), QStringLiteral("pulls")));
        c.routes.emplace_back(std::move(shell));
        // Settings stands outside the shell, so it covers the whole shell in the root navigator.
        // It is also the one route here without a transition.
        c.routes.emplace_back(route(QStringLiteral("/settings"), QStringLiteral("settings"), {}, PageTransition::none));
        Route bounce;
        bounce.pattern = QStringLiteral("/bounce");
        // Calls go() before its own screen is returned, so the router is entered again while the
        // outer navigation is still being built.
        bounce.builder = [this](const RouteMatch& m) {
            router->go(QStringLiteral("/friends"));
            return screen(QStringLiteral("bounce"), m);
        };
        c.routes.emplace_back(std::move(bounce));
        c.initialLocation = signedIn ? QStringLiteral("/home") : QStringLiteral("/auth/login");
        c.navigatorKey = key;
        return c;
    }
};

// The screen shown: the top of the root navigator, or of the shell's navigator inside it.
QWidget* shown(const Router& r)
{
    // Without a shell navigator, the root navigator's top is the screen itself; with one, the
    // root's top would be the shell around it.
    if (Navigator* shell = r.shellNavigator()) {
        return shell->top();
    }
    return r.navigator()->top();
}

} // namespace

// Qt Test runs each private slot as a test. A slot with the _data suffix supplies rows for its
// namesake, which then runs once per row.
class RouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and every data row, also when a comparison failed and returned early,
    // so reduced motion cannot leak into the next one.
    void cleanup() { Motion::setReducedMotion(false); }

    // The last column is the expected value of :id. It is left empty where the path does not match
    // or the pattern has no parameter.
    void patterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("param");
        QTest::newRow("literal") << "/home" << "/home" << true << "";
        QTest::newRow("literal prefix") << "/home" << "/homes" << false << "";
        QTest::newRow("longer path") << "/home" << "/home/x" << false << "";
        QTest::newRow("parameter") << "/channel/:id" << "/channel/42" << true << "42";
        QTest::newRow("parameter missing") << "/channel/:id" << "/channel" << false << "";
        // The path is given straight to the matcher, without the trimming of a trailing slash that
        // RouteLocation::parse does. The empty last segment must not count as an id.
        QTest::newRow("parameter empty") << "/channel/:id" << "/channel/" << false << "";
        QTest::newRow("parameter is one segment") << "/channel/:id" << "/channel/4/2" << false << "";
        // Splitting has to come before decoding. Decoded first, this path would be /channel/a/b,
        // which has one segment too many to match.
        QTest::newRow("encoded slash stays in it") << "/channel/:id" << "/channel/a%2Fb" << true << "a/b";
        QTest::newRow("encoded text decoded") << "/channel/:id" << "/channel/caf%C3%A9%20x" << true << "café x";
        QTest::newRow("inner parameter") << "/server/:id/pulls" << "/server/s1/pulls" << true << "s1";
        QTest::newRow("inner parameter, other tail") << "/server/:id/pulls" << "/server/s1/push" << false << "";
        QTest::newRow("case matters") << "/home" << "/Home" << false << "";
        // What no id helper would produce: these name no item.
        QTest::newRow("encoded dot dot") << "/channel/:id" << "/channel/%2E%2E" << false << "";
        QTest::newRow("dot") << "/channel/:id" << "/channel/." << false << "";
    }
    void patterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, path);
        QFETCH(bool, matches);
        QFETCH(QString, param);
        const auto params = matchRoutePattern(pattern, path);
        QCOMPARE(params.has_value(), matches);
        // The parameters may be looked into only after a match; the comparison above has already
        // returned if the two disagree.
        if (matches && !param.isEmpty()) {
            QCOMPARE(params->value(QStringLiteral("id")), param);
        }
    }

    void locations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << "/home" << "/home" << "";
        QTest::newRow("trailing slash") << "/home/" << "/home" << "";
        // Here the slash is the whole path, so it must survive the trimming that turns /home/ into
        // /home.
        QTest::newRow("root") << "/" << "/" << "";
        QTest::newRow("query") << "/channel/1?jump=7&x=y" << "/channel/1" << "jump=7&x=y";
        QTest::newRow("fragment dropped") << "/friends#top" << "/friends" << "";
        // One id, one location: segments take the form the id helper gives them.
        QTest::newRow("raw text encoded") << "/channel/café x" << "/channel/caf%C3%A9%20x" << "";
        // Escapes are brought to upper case, so both spellings of the slash compare equal as plain
        // strings. The escape itself stays, since a decoded slash would split the segment.
        QTest::newRow("lower-case escape") << "/channel/a%2fb" << "/channel/a%2Fb" << "";
        // %61 is the letter a, which needs no escape, so it is decoded to give the same text as
        // /dm/abc.
        QTest::newRow("needless escape") << "/dm/%61bc" << "/dm/abc" << "";
    }

    // Locations made from ids (a toast's channel id, a direct message's id) give the id back
    // as the route's parameter, whatever it holds; ids that name nothing are refused.
    void locationsFromIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "42" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("query and fragment") << "a?b#c" << false;
        // The id itself contains the characters %25. Its percent sign must be escaped as well,
        // giving 100%2525, so that decoding once returns 100%25 and not 100%.
        QTest::newRow("percent") << "100%25" << false;
        QTest::newRow("text") << "café x" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("dot dot") << ".." << true;
    }
    // Sends one id through both ways of making a location. For a refused id, locationOf throws
    // std::invalid_argument, while the three helpers return an empty optional.
    void locationsFromIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, refused);
        const QString pattern = QStringLiteral("/server/:serverId/pulls");
        const QMap<QString, QString> params{{QStringLiteral("serverId"), id}};
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, locationOf(pattern, params));
        } else {
            const QString location = locationOf(pattern, params);
            // A made location is already in normal form, so parsing leaves it unchanged. Otherwise
            // going to it and comparing it with the current path could disagree.
            QCOMPARE(RouteLocation::parse(location).path, location);
            // Comparing the whole map also shows that no parameter beyond serverId was produced.
            QCOMPARE(matchRoutePattern(pattern, RouteLocation::parse(location).path), std::optional(params));
        }
        // Each kind of location matches its own pattern only, with the id as its parameter.
        const std::vector<std::tuple<QString, QString, std::optional<QString>>> kinds{
            {routes::channel, QStringLiteral("channelId"), channelLocation(id)},
            {routes::dm, QStringLiteral("dmChannelId"), dmLocation(id)},
            {routes::pullRequests, QStringLiteral("serverId"), pullRequestsLocation(id)},
        };
        for (const auto& [kindPattern, param, location] : kinds) {
            QCOMPARE(location.has_value(), !refused);
            if (!location) {
                continue;
            }
            const QString path = RouteLocation::parse(*location).path;
            QCOMPARE(path, *location);
            // Tries each path against all three patterns. With an accepted id that makes nine
            // checks over the outer loop, of which the three on the diagonal must match.
            for (const auto& other : kinds) {
                QCOMPARE(matchRoutePattern(std::get<0>(other), path).has_value(), std::get<0>(other) == kindPattern);
            }
            // Dereferencing is fine here: the loop above included this path's own pattern and
            // would have returned had it not matched.
            QCOMPARE(matchRoutePattern(kindPattern, path)->value(param), id);
        }
    }
    void locations()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(QString, query);
        const RouteLocation loc = RouteLocation::parse(text);
        QCOMPARE(loc.path, path);
        QCOMPARE(loc.query.toString(), query);
    }

    void viewKeysDecideWhatIsRebuilt()
    {
        Table t;
        Router r(t.config(true));
        // The spy is attached after construction, so the initial /home is not among the counted
        // changes.
        QSignalSpy changes(&r, &Router::locationChanged);
        QPointer<QWidget> shell = r.navigator()->top();
        QPointer<QWidget> home = shown(r);
        // Going to the current location must do nothing at all: same widget, no second build, no
        // signal.
        r.go(QStringLiteral("/home"));
        QCOMPARE(shown(r), home.data());
        QCOMPARE(t.builds.value("home"), 1);
        QCOMPARE(changes.count(), 0);

        r.go(QStringLiteral("/channel/1"));
        QPointer<QWidget> one = shown(r);
        QCOMPARE(one->objectName(), QStringLiteral("channel"));
        QCOMPARE(t.matches.last().params.value("channelId"), QStringLiteral("1"));
        // Just the query changes, so the view key stays channel-1 and the widget is kept, yet the
        // new query must be readable from the location.
        r.go(QStringLiteral("/channel/1?jump=5"));
        QCOMPARE(shown(r), one.data());
        QCOMPARE(r.location().query.queryItemValue("jump"), QStringLiteral("5"));
        r.go(QStringLiteral("/channel/2"));
        QVERIFY(shown(r) != one.data());
        QCOMPARE(t.builds.value("channel"), 2);
        // A replaced screen need not be gone when go() returns, so its deletion is waited for.
        // QPointer turns null once that happens.
        QTRY_VERIFY(!one);
        QTRY_VERIFY(!home);
        // The shell stays while its locations change, and there is no back stack inside it.
        QCOMPARE(r.navigator()->top(), shell.data());
        QCOMPARE(t.builds.value("shell"), 1);
        QCOMPARE(r.shellNavigator()->depth(), 1);
        QVERIFY(!r.canPop());
        // The three changes are /channel/1, the added jump query and /channel/2. A query change is
        // announced even though nothing is rebuilt.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes.last().at(0).value<RouteLocation>().path, QStringLiteral("/channel/2"));
    }

    void settingsArePushedOverTheShell()
    {
        Table t;
        Router r(t.config(true));
        r.go(QStringLiteral("/channel/9"));
        QPointer<QWidget> shell = r.navigator()->top();
        QPointer<QWidget> channel = shown(r);
        openSettings(r);
        // Opening settings twice must not stack it twice: the history stays at two entries, the
        // channel and settings, with one build.
        openSettings(r);
        QCOMPARE(r.history().size(), 2);
        QCOMPARE(t.builds.value("settings"), 1);
        QCOMPARE(r.navigator()->depth(), 2);
        QCOMPARE(r.navigator()->top()->objectName(), QStringLiteral("settings"));
        QVERIFY(r.canPop());
        // isVisible() is false below a hidden ancestor, so the navigator has to be shown before
        // the visibility checks can mean anything.
        r.navigator()->show();
        QVERIFY(!shell->isVisible());
        QVERIFY(r.navigator()->top()->isVisible());

        // Closing pops back to the channel that was kept underneath. It is the same widget, and
        // its build count is still 1.
        closeSettings(r);
        QCOMPARE(r.location().path, QStringLiteral("/channel/9"));
        QCOMPARE(shown(r), channel.data());
        QVERIFY(shell->isVisible());
        QCOMPARE(t.builds.value("channel"), 1);

        // With one entry left there is nothing to pop, so closing falls back to /home although the
        // current location is a channel.
        closeSettings(r);
        QCOMPARE(r.location().path, QStringLiteral("/home"));

        // Reached by going there (a link, a fresh router), settings has nothing below it.
        r.go(QStringLiteral("/settings"));
        closeSettings(r);
        QCOMPARE(r.location().path, QStringLiteral("/home"));
        QVERIFY(!r.canPop());
    }

    void aGoFromSettingsDropsIt()
    {
        Table t;
        Router r(t.config(true));
        openSettings(r);
        QPointer<QWidget> settings = r.navigator()->top();
        // go() replaces what is stacked instead of adding to it: the root depth falls from 2 to 1
        // and the settings page is deleted.
        r.go(QStringLiteral("/friends"));
        QCOMPARE(r.navigator()->depth(), 1);
        QCOMPARE(shown(r)->objectName(), QStringLiteral("friends"));
        QTRY_VERIFY(!settings);
    }

    void pushesInsideTheShellStackThere()
    {
        Table t;
        Router r(t.config(true));
        QPointer<QWidget> home = shown(r);
        // A pushed route of the shell goes on the shell's own navigator. The root still holds just
        // the shell, and home waits below the new screen.
        r.push(QStringLiteral("/dm/d1"));
        QCOMPARE(r.navigator()->depth(), 1);
        QCOMPARE(r.shellNavigator()->depth(), 2);
        r.pop();
        QCOMPARE(shown(r), home.data());
        r.pop(); // nothing below: stays
        QCOMPARE(r.location().path, QStringLiteral("/home"));
    }

    void unmatchedShowsAWayHome()
    {
        Table t;
        Router r(t.config(true));
        r.go(QStringLiteral("/no/such/place"));
        // The location keeps the path that was asked for, and the not-found page sits in the root
        // navigator, outside the shell.
        QCOMPARE(r.location().path, QStringLiteral("/no/such/place"));
        QWidget* page = r.navigator()->top();
        QCOMPARE(page->objectName(), QStringLiteral("notFoundPage"));
        auto* home = page->findChild<QPushButton*>(QStringLiteral("goHome"));
        QVERIFY(home);
        QTest::mouseClick(home, Qt::LeftButton);
        QCOMPARE(r.location().path, QStringLiteral("/home"));
        QCOMPARE(shown(r)->objectName(), QStringLiteral("home"));
    }

    void redirectLoopEnds()
    {
        Table t;
        RouterConfig c = t.config(true);
        // Sends /a to /b and /b back to /a. An empty result means no redirect, so the initial
        // /home is still reached normally.
        c.redirect = [](const RouteLocation& l) -> std::optional<QString> {
            return l.path == QLatin1String("/a") ? QStringLiteral("/b") : l.path == QLatin1String("/b") ? QStringLiteral("/a") : std::optional<QString>();
        };
        Router r(std::move(c));
        // The expected warning must be announced before go() runs. Qt Test also fails the test if
        // the message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("redirect loop"));
        r.go(QStringLiteral("/a"));
        QCOMPARE(r.navigator()->top()->objectName(), QStringLiteral("notFoundPage"));
    }

    void navigationFromABuilderIsFinished()
    {
        Table t;
        Router r(t.config(true));
        // Has to be set before /bounce is built, since that builder calls through this pointer.
        t.router = &r;
        QSignalSpy changes(&r, &Router::locationChanged);
        r.go(QStringLiteral("/bounce"));
        QCOMPARE(r.location().path, QStringLiteral("/friends"));
        QCOMPARE(shown(r)->objectName(), QStringLiteral("friends"));
        QCOMPARE(r.navigator()->depth(), 1);
        // Two go() calls ran, but just the place where navigation ended is announced. The depth of
        // 1 shows that the bounce screen was not left on the stack.
        QCOMPARE(changes.count(), 1);
    }

    void fadeOnlyForStandardPagesWithMotion_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("fades");
        QTest::newRow("standard") << false << "/friends" << true;
        QTest::newRow("standard, reduced motion") << true << "/friends" << false;
        // Motion is on in this row; the page still must not fade because its route in Table uses
        // PageTransition::none.
        QTest::newRow("settings") << false << "/settings" << false;
    }
    void fadeOnlyForStandardPagesWithMotion()
    {
        QFETCH(bool, reduced);
        QFETCH(QString, to);
        QFETCH(bool, fades);
        // Set before the push, because whether a page fades is checked right after it is shown.
        Motion::setReducedMotion(reduced);
        Table t;
        Router r(t.config(true));
        r.push(to);
        QWidget* page = shown(r);
        // The fade shows as an opacity effect on the new page, so its presence directly after the
        // push tells whether a transition began.
        QCOMPARE(qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect()) != nullptr, fades);
        if (fades) {
            // The settled page draws without the effect.
            QTRY_VERIFY(!page->graphicsEffect());
        }
    }

    void rootNavigatorKeyFollowsTheNewestRouter()
    {
        NavigatorKey key;
        QCOMPARE(key.currentWidget(), nullptr);
        Table t;
        auto first = std::make_unique<Router>(t.config(true, &key));
        QCOMPARE(key.currentWidget(), first->navigator());
        // Both routers share the key, and the newer one takes it over while the older is still
        // alive.
        auto second = std::make_unique<Router>(t.config(false, &key));
        QCOMPARE(key.navigator(), second->navigator());
        // The older router goes after it has been replaced. Its destruction must not clear a key
        // that now belongs to the second.
        first.reset();
        QCOMPARE(key.navigator(), second->navigator());
        QCOMPARE(second->location().path, QStringLiteral("/auth/login"));
        second.reset();
        QCOMPARE(key.currentWidget(), nullptr);
        // The routers here were given a key of their own, so the global key holds nothing.
        QCOMPARE(rootNavigatorKey.currentWidget(), nullptr);
    }

    void dialogsThroughTheKeyStayAbovePageChanges()
    {
        NavigatorKey key;
        Table t;
        Router r(t.config(true, &key));
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        auto* titleBar = new QPushButton(QStringLiteral("title"));
        l->addWidget(titleBar);
        l->addWidget(r.navigator());
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Opened from the title bar, the dialog lands in the root navigator below it.
        auto* body = new QPushButton(QStringLiteral("in dialog"));
        // The title bar is not inside the navigator, so looking upwards from it would not find
        // one; the dialog gets there through the key.
        QPointer<DialogRoute> route = openDialog(titleBar, body);
        QVERIFY(route);
        QVERIFY(key.currentWidget()->isAncestorOf(body));
        r.go(QStringLiteral("/settings"));
        // childAt() takes window coordinates and returns the topmost child at that point. Getting
        // the dialog's button back proves that the new settings page did not cover it.
        const QPoint centre = body->mapTo(&window, body->rect().center());
        QCOMPARE(window.childAt(centre), body);
        QVERIFY(route->isOpen());
    }

    // Asking without a router gives an empty path instead of failing.
    void currentPathWithoutRouterIsEmpty() { QCOMPARE(_currentPath(nullptr), QString()); }
};

// Widgets need a QApplication, which this main creates. The Q_OBJECT class is defined in a .cpp,
// so its generated moc file has to be included below.
QTEST_MAIN(RouterTest)
#include "tst_router.moc"
