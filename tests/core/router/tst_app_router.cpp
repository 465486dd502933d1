/*
 * Tests that the router follows the session: signed in it stands on /home, otherwise on
 * /auth/login. The session fixture supplies a container, an account and a backend, and
 * installTable() puts a small route table into that container before the first appRouter() call.
 * The cases then change the session, by setting its state, by logging in or by revoking tokens,
 * and ask appRouter() again, since a router fetched earlier may have been replaced.
 */
#include <QSignalSpy>
#include <QTest>

#include <QLabel>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/router/app_router.h"
#include "features/auth/session_fixture.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;
using ostrim::state::AsyncValue;

namespace {

enum class Session { loadingFirst, reloadingSignedIn, failedAfterSignedIn, signedIn, signedOut };

// A table with a labelled page per location.
void installTable(state::Container& c)
{
    // The provider holds a function that builds the table, not the table itself. Each page is a
    // label that shows its own path.
    c.read(routeTableProvider.ref()).set([](state::Container&) {
        std::vector<RouteEntry> t;
        for (const char* p : {"/auth/login", "/home", "/settings"}) {
            t.emplace_back(Route{QLatin1String(p), [](const RouteMatch& m) { return new QLabel(m.path); }});
        }
        return t;
    });
}

// The reloading and the failed state are both made from a signed-in value, so they show whether an
// earlier value still counts: it does while reloading, but not after a failure.
AsyncValue<AuthState> stateOf(Session s)
{
    const auto in = AuthState::signedIn(std::nullopt);
    switch (s) {
    case Session::loadingFirst: return AsyncValue<AuthState>::loading();
    case Session::reloadingSignedIn: return AsyncValue<AuthState>::data(in).asLoading();
    case Session::failedAfterSignedIn: return AsyncValue<AuthState>::data(in).withError(std::make_exception_ptr(std::runtime_error("x")));
    case Session::signedIn: return AsyncValue<AuthState>::data(in);
    case Session::signedOut: return AsyncValue<AuthState>::data(AuthState::signedOut());
    }
    return {};
}

} // namespace

// Lets the data table carry the enum in a QVariant; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Session)

class AppRouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        QCOMPARE(appRouter(f.c).location().path, path);
        // One entry means the new location replaced the old one and was not pushed on top of it,
        // so there is no way back across a sign-in or sign-out.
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
        // A rebuild that was merely queued gets its chance to run before the addresses are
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
        // Both kinds of token have to go: with a valid refresh token the client could renew the
        // access token and the session would live on.
        f.backend.expireAccessTokens();
        f.backend.revokeRefreshTokens();
        int raised = 0;
        // Adds 1 when the flag turns true and 0 when it is put back, so raised counts expiries and
        // not changes. The returned watch is kept in a variable so that listening lasts through
        // the test.
        state::Watch expiry = f.c.listen(sessionExpiredProvider.ref(), [&](state::StateHolder<bool>& h) { raised += h.value(); });
        const auto api = f.c.read(apiClientProvider.ref()).value();
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(api->get(QStringLiteral("/users/me"))));
        QTRY_COMPARE(raised, 1);
        // The flag is put back and the router rebuilt after the failed request has returned, so
        // these checks wait for the event loop.
        QTRY_VERIFY(!f.sessionExpired());
        QTRY_COMPARE(appRouter(f.c).location().path, QStringLiteral("/auth/login"));
        QCOMPARE(appRouter(f.c).history().size(), 1);
        QVERIFY(!f.auth().valueOrNull()->isLoggedIn);
        QVERIFY(!f.accessToken());
    }
};

QTEST_MAIN(AppRouterTest)
#include "tst_app_router.moc"
