/*
 * Drives the router with sign-in states and checks where each one lands. One data-driven test
 * builds a Router directly from a fixed sign-in flag; the others install the same table in a
 * session fixture's container and ask appRouter for the router after each session change. Pages
 * are plain labels whose object name is their route pattern, so a test can tell which route was
 * matched, not only which path was reached. The session tests must install the table before their
 * first call to appRouter.
 */
#include <QSignalSpy>
#include <QTest>

#include <QLabel>
#include <QVBoxLayout>

#include "app/app_routes.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/router/app_router.h"
#include "features/auth/session_fixture.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;
using ostrim::state::AsyncValue;

namespace {

// Session states to put in by hand; stateOf turns each into the value the auth notifier would
// hold.
enum class Session { loadingFirst, reloadingSignedIn, failedAfterSignedIn, signedIn, signedOut };

// The builder captures the bare pointer and runs later, so `pattern` must outlive the route.
// String literals do.
Route labelled(const char* pattern)
{
    return Route{QLatin1String(pattern), [pattern](const RouteMatch&) {
                     auto* page = new QLabel(QLatin1String(pattern));
                     page->setObjectName(QLatin1String(pattern));
                     return page;
                 },
                 {}};
}

// The application's locations, each a page named by its pattern.
std::vector<RouteEntry> labelledTable(state::Container&)
{
    // /friends and /nowhere have no entry here, so the signed-out rows for them show that the
    // redirect applies to paths without a route too.
    std::vector<RouteEntry> t;
    for (const char* p : {"/auth/login", "/auth/register", "/auth/forgot-password"}) {
        t.emplace_back(labelled(p));
    }
    ShellRoute shell;
    shell.builder = [](Navigator* nav) {
        auto* frame = new QWidget;
        // Adding the navigator to this layout makes the frame its parent, so the shell's pages
        // live inside the frame.
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(nav);
        return frame;
    };
    for (const char* p : {"/home", "/channel/:channelId", "/server/:serverId/pulls"}) {
        shell.routes.push_back(labelled(p));
    }
    // The shell is moved into the table, so its child routes have to be filled in before this
    // line. /settings comes after it as a top-level page outside the shell.
    t.emplace_back(std::move(shell));
    t.emplace_back(labelled("/settings"));
    return t;
}

void installTable(state::Container& c) { c.read(routerSetupProvider.ref()).set(sessionRouting(labelledTable)); }

// The page shown: the top of the root navigator, or of the shell's navigator inside it.
QWidget* shown(const Router& r)
{
    // With /channel/7 open the shell's navigator holds the page; with /settings or a sign-in page
    // on top there is none, and the root's top is the page itself.
    if (Navigator* shell = r.shellNavigator()) {
        return shell->top();
    }
    return r.navigator()->top();
}

AsyncValue<AuthState> stateOf(Session s)
{
    const auto in = AuthState::signedIn(std::nullopt);
    switch (s) {
    case Session::loadingFirst: return AsyncValue<AuthState>::loading();
    // Loading that still carries the signed-in value, unlike loadingFirst, which has none. The
    // first is expected to stay on /home, the second to show sign-in.
    case Session::reloadingSignedIn: return AsyncValue<AuthState>::data(in).asLoading();
    case Session::failedAfterSignedIn: return AsyncValue<AuthState>::data(in).withError(std::make_exception_ptr(std::runtime_error("x")));
    case Session::signedIn: return AsyncValue<AuthState>::data(in);
    case Session::signedOut: return AsyncValue<AuthState>::data(AuthState::signedOut());
    }
    // Reached by no enumerator; it gives the function a return on every path.
    return {};
}

} // namespace

// Lets QFETCH and the test columns carry the enum; the macro has to stand at global scope.
Q_DECLARE_METATYPE(Session)

class AppRouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void redirect_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("ends");
        QTest::addColumn<QString>("screen");
        QTest::newRow("out: home") << false << "/home" << "/auth/login" << "/auth/login";
        QTest::newRow("out: settings") << false << "/settings" << "/auth/login" << "/auth/login";
        QTest::newRow("out: friends") << false << "/friends" << "/auth/login" << "/auth/login";
        QTest::newRow("out: channel") << false << "/channel/7" << "/auth/login" << "/auth/login";
        QTest::newRow("out: unmatched") << false << "/nowhere" << "/auth/login" << "/auth/login";
        QTest::newRow("out: forgot password") << false << "/auth/forgot-password" << "/auth/forgot-password" << "/auth/forgot-password";
        QTest::newRow("out: register") << false << "/auth/register" << "/auth/register" << "/auth/register";
        QTest::newRow("in: login") << true << "/auth/login" << "/home" << "/home";
        QTest::newRow("in: register") << true << "/auth/register" << "/home" << "/home";
        QTest::newRow("in: forgot password") << true << "/auth/forgot-password" << "/home" << "/home";
        // The match is on the bare prefix "/auth", so a signed-in user is sent home from /authors
        // as well.
        QTest::newRow("in: /auth prefix without slash") << true << "/authors" << "/home" << "/home";
        QTest::newRow("in: /authx") << true << "/authx" << "/home" << "/home";
        // The same prefix rule seen signed out: /authx is left alone by the redirect, then matches
        // no route and shows the not-found page.
        QTest::newRow("out: /authx is a sign-in location") << false << "/authx" << "/authx" << "notFoundPage";
        QTest::newRow("in: channel") << true << "/channel/7" << "/channel/7" << "/channel/:channelId";
        QTest::newRow("in: pulls") << true << "/server/s9/pulls" << "/server/s9/pulls" << "/server/:serverId/pulls";
        QTest::newRow("in: settings") << true << "/settings" << "/settings" << "/settings";
    }
    void redirect()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, to);
        QFETCH(QString, ends);
        QFETCH(QString, screen);
        state::Container c;
        RouterConfig config;
        config.routes = labelledTable(c);
        config.redirect = signInRedirect(signedIn);
        config.initialLocation = QStringLiteral("/home");
        Router r(std::move(config));
        // The redirect already applies to the initial location: signed out, /home becomes
        // /auth/login before any navigation.
        QCOMPARE(r.location().path, signedIn ? QStringLiteral("/home") : QStringLiteral("/auth/login"));
        r.go(to);
        QCOMPARE(r.location().path, ends);
        QCOMPARE(shown(r)->objectName(), screen);
        // go replaces what was there, so nothing is left to go back to.
        QVERIFY(!r.canPop());
        // A push passes the same redirect as go: signed out, pushing /settings still ends on
        // /auth/login.
        r.push(to);
        QCOMPARE(r.location().path, ends);
    }

    void followsTheSignedInFlag_data()
    {
        QTest::addColumn<Session>("session");
        QTest::addColumn<QString>("path");
        QTest::newRow("loading without a value") << Session::loadingFirst << "/auth/login";
        QTest::newRow("reloading a signed-in value") << Session::reloadingSignedIn << "/home";
        QTest::newRow("failed") << Session::failedAfterSignedIn << "/auth/login";
        QTest::newRow("signed in") << Session::signedIn << "/home";
        QTest::newRow("signed out") << Session::signedOut << "/auth/login";
    }
    void followsTheSignedInFlag()
    {
        QFETCH(Session, session);
        QFETCH(QString, path);
        SessionFixture f;
        installTable(f.c);
        f.settled();
        QCOMPARE(appRouter(f.c).location().path, QStringLiteral("/auth/login"));
        f.auth().setState(stateOf(session));
        // The router is asked for anew, as a change of the flag may have replaced the one read
        // above.
        QCOMPARE(appRouter(f.c).location().path, path);
        // One entry means the sign-in page was replaced, not covered: Back from /home cannot
        // return to it.
        QCOMPARE(appRouter(f.c).history().size(), 1);
    }

    // Only the flag rebuilds the router: a change of the user's own status keeps it.
    void otherSessionChangesKeepTheRouter()
    {
        SessionFixture f;
        installTable(f.c);
        syncWait(f.auth().login(f.account.email, f.account.password));
        Router* before = &appRouter(f.c);
        QCOMPARE(before->location().path, QStringLiteral("/home"));
        f.auth().setStatusLocally(UserStatus::dnd);
        // Gives a rebuild that was merely queued the chance to happen before the addresses are
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(&appRouter(f.c), before);
    }

    // A refused refresh ends the session: the flag is put back, the session rebuilt, and
    // the new router stands on the sign-in page with nothing (no settings page) under it.
    void anEndedSessionLandsOnSignIn()
    {
        SessionFixture f;
        installTable(f.c);
        syncWait(f.auth().login(f.account.email, f.account.password));
        appRouter(f.c).push(QStringLiteral("/settings"));
        QCOMPARE(appRouter(f.c).history().size(), 2);
        f.backend.expireAccessTokens();
        // With the refresh tokens gone as well, the expired access token cannot be renewed, so the
        // request below has to fail.
        f.backend.revokeRefreshTokens();
        int raised = 0;
        // Adds 1 when the flag goes up and 0 when it is put back, so a total of 1 means it was
        // raised exactly once.
        state::Watch expiry = f.c.listen(sessionExpiredProvider.ref(), [&](state::StateHolder<bool>& h) { raised += h.value(); });
        const auto api = f.c.read(apiClientProvider.ref()).value();
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(api->get(QStringLiteral("/users/me"))));
        QTRY_COMPARE(raised, 1);
        // The reset of the flag and the new router may come after the failed call returns, hence
        // the waiting checks.
        QTRY_VERIFY(!f.sessionExpired());
        QTRY_COMPARE(appRouter(f.c).location().path, QStringLiteral("/auth/login"));
        QCOMPARE(appRouter(f.c).history().size(), 1);
        QVERIFY(!f.auth().valueOrNull()->isLoggedIn);
        QVERIFY(!f.accessToken());
    }
};

// The test class is declared in this source file, so the code moc generates for it is included
// below.
QTEST_MAIN(AppRouterTest)
#include "tst_app_router.moc"
