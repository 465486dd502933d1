/*
 * Runs the client's session handling against a recording dev backend and checks that stored
 * tokens, published auth state and realtime connection agree after each step. A test builds its
 * own SessionFixture, arranges tokens and injected answers first, and then reads the session,
 * because the restore works with whatever is in place when it runs. Calls are waited for with
 * syncWait, while effects that reach the backend's side later, such as sockets and joined topics,
 * are polled with QTRY macros. Where nothing must happen, the test waits a fixed time and then
 * looks.
 */
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "core/network/api_client_provider.h"
#include "core/network/friendly_error.h"
#include "features/auth/session_fixture.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;

namespace {

// The situations a restore can start from. Each value has a row in restore_data(), its arrangement
// in restore() and a case in the closing switch, so a new value needs all three.
enum class Restore { noTokens, validTokens, backendDown, rejectedAndRefused, unreadableUser, portalPage };

// The restore's reading of the user has had its 401.
bool restoreRefused(const SessionFixture& f)
{
    // The path is matched by its end, so the prefix of the API base does not matter. The status is
    // matched too, because a reading answered with anything but 401 is not the refusal the caller
    // waits for.
    const QList<dev::RecordedRequest> requests = f.backend.requests();
    return std::any_of(requests.cbegin(), requests.cend(), [](const dev::RecordedRequest& r) {
        return r.method == QLatin1String("GET") && r.path.endsWith(QLatin1String("/users/me")) && r.status == 401;
    });
}

} // namespace

// addColumn and QFETCH need the enum known to Qt's meta-type system. The macro specialises a
// template of the global namespace, so it stands outside the anonymous one.
Q_DECLARE_METATYPE(Restore)

class SessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restore_data()
    {
        QTest::addColumn<Restore>("setup");
        // loggedIn and hasUser are separate columns because a session can be kept without a
        // profile: with the backend down the result is true, false, and the tokens stay for a
        // later attempt.
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("tokensKept");
        QTest::newRow("no tokens") << Restore::noTokens << false << false << false;
        QTest::newRow("valid tokens") << Restore::validTokens << true << true << true;
        QTest::newRow("backend down") << Restore::backendDown << true << false << true;
        QTest::newRow("rejected, refresh refused") << Restore::rejectedAndRefused << false << false << false;
        // Not a refusal: the server's fault keeps the session, as a failed request does.
        QTest::newRow("unreadable user") << Restore::unreadableUser << true << false << true;
        QTest::newRow("a portal's page") << Restore::portalPage << true << false << true;
    }
    void restore()
    {
        QFETCH(Restore, setup);
        QFETCH(bool, loggedIn);
        QFETCH(bool, hasUser);
        QFETCH(bool, tokensKept);
        // A loopback port where no backend is expected to listen, so requests and socket fail
        // without leaving the machine.
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:1/api"));
        const QUrl nowhereSocket(QStringLiteral("ws://127.0.0.1:1/socket/websocket"));
        const bool down = setup == Restore::backendDown;
        SessionFixture f(down ? nowhere : QUrl(), down ? nowhereSocket : QUrl());
        // Comes before f.settled(): the restore has to find the tokens already there.
        if (setup != Restore::noTokens) {
            f.signIn();
        }
        // Both calls are needed. With only the access token expired, the client could renew it
        // through /auth/refresh and the session would survive; with the refresh token revoked as
        // well there is no way back.
        if (setup == Restore::rejectedAndRefused) {
            f.backend.expireAccessTokens();
            f.backend.revokeRefreshTokens();
        }
        // A 200 whose body is valid JSON but lacks most of a user, so the request succeeds and
        // only the decoding fails.
        if (setup == Restore::unreadableUser) {
            f.backend.inject({QStringLiteral("GET"), QStringLiteral("/users/me"), 1, 200, R"({"id":"u1"})"});
        }
        // A network's sign-in page answers with status 200 too; only its content shows that the
        // answer is not the backend's. Dropping the tokens here would sign the user out for
        // joining such a network.
        if (setup == Restore::portalPage) {
            f.backend.inject({QStringLiteral("GET"), QStringLiteral("/users/me"), 1, 200, "<html>Sign in to the Wi-Fi</html>",
                              "text/html"});
        }
        // Forgets what the arrangement sent, so the noTokens case can claim that the restore
        // itself made no request.
        f.backend.clearRequests();

        const AuthState state = f.settled();
        QCOMPARE(state.isLoggedIn, loggedIn);
        QCOMPARE(state.currentUser.has_value(), hasUser);
        // A restore that could not read the user still ends as plain data: neither loading nor
        // carrying an error, in each of the rows.
        QVERIFY(!state.isLoading && !state.error);
        QCOMPARE(f.accessToken().has_value(), tokensKept);
        switch (setup) {
        case Restore::noTokens:
            QVERIFY(f.backend.requests().isEmpty()); // signed out at once, no request
            QCOMPARE(f.realtime().state(), ConnectionState::disconnected);
            break;
        case Restore::validTokens:
            QCOMPARE(state.currentUser->id, f.account.id);
            // The connection is opened beside the restore and may finish after the state has
            // settled, hence the polling. The topic join follows once the socket is up.
            QTRY_COMPARE(f.realtime().state(), ConnectionState::connected);
            QTRY_VERIFY(f.backend.joinedTopics().contains(f.userTopic()));
            break;
        case Restore::backendDown:
            QTRY_VERIFY(f.realtime().reconnectAttempts() > 0); // still trying
            break;
        case Restore::rejectedAndRefused:
            QCOMPARE(f.refreshToken(), std::nullopt);
            break;
        case Restore::unreadableUser:
        // Both answers leave the session without a user, yet the realtime client connects: it
        // depends on being logged in, not on the profile.
        case Restore::portalPage:
            QCOMPARE(f.refreshToken().has_value(), true);
            QTRY_COMPARE(f.realtime().state(), ConnectionState::connected);
            break;
        }
    }

    // One session goes through a refused login, a refused registration and an accepted one, so
    // each step also shows that the failure before it left the notifier usable.
    void loginRegisterAndTheirFailures()
    {
        SessionFixture f;
        // Waits for the restore to end, so the login below does not compete with it.
        QCOMPARE(f.settled().isLoggedIn, false);

        syncWait(f.auth().login(f.account.email, QStringLiteral("wrong password")));
        QVERIFY(f.auth().state().hasError());
        QCOMPARE(f.auth().state().errorText(), QStringLiteral("POST /auth/login failed: 401 Unauthorized"));
        QVERIFY(!f.accessToken());

        syncWait(f.auth().registerAccount(QStringLiteral("bea@example.com"), QStringLiteral("short"), QStringLiteral("bea")));
        // The refusal names the field at fault, here only "password". The details are
        // dereferenced, so an error without them would crash the test rather than fail it.
        QCOMPARE(apiErrorDetails(f.auth().state().errorPtr())->keys(), QStringList{QStringLiteral("password")});

        syncWait(f.auth().registerAccount(QStringLiteral("bea@example.com"), QStringLiteral("long enough"), QStringLiteral("bea")));
        QVERIFY(f.auth().state().isData());
        QCOMPARE(f.auth().valueOrNull()->currentUser->username, QStringLiteral("bea"));
        QVERIFY(f.accessToken());
        QTRY_COMPARE(f.realtime().state(), ConnectionState::connected);
    }

    // The injected login answer has good tokens but a numeric user id, which cannot be read. The
    // login reports an error and opens no connection, yet "a1" is stored; saving the tokens after
    // decoding the user would break the third check.
    void tokensAreStoredBeforeTheUserIsRead()
    {
        SessionFixture f;
        f.settled();
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/login"), 1, 200,
                          R"({"access_token":"a1","refresh_token":"r1","user":{"id":5}})"});
        syncWait(f.auth().login(f.account.email, f.account.password));
        QVERIFY(f.auth().state().hasError());
        QCOMPARE(f.accessToken(), std::optional<QString>(QStringLiteral("a1")));
        QCOMPARE(f.realtime().state(), ConnectionState::disconnected);
    }

    // Signed in while the restore still waits for its profile: the restore's later steps
    // (here: clearing the tokens after a 401) must not touch the new session.
    void signInDuringASlowRestoreKeepsTheNewSession()
    {
        // The restore's reading is held back 600 ms and then refused, the login completes within
        // that time, and the late 401 then meets a session it does not belong to.
        SessionFixture f;
        f.signIn();
        f.backend.expireAccessTokens();
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/users/me"), 1, 401, R"({"error":"Unauthorized"})",
                          "application/json", 600, false});
        // The refresh fails without ending the session, so the restore itself sees the 401.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/refresh"), 1, 503});
        // Confirms that the restore is still waiting. Had it settled already, the sign-in would
        // follow it instead of overlapping it and the test would prove nothing.
        QVERIFY(f.auth().state().isLoading());
        syncWait(f.auth().login(f.account.email, f.account.password));
        QVERIFY(f.auth().state().isData());
        const std::optional<QString> signedInWith = f.accessToken();
        QVERIFY(signedInWith);

        // The restore's 401 was sent for the session before the sign-in: it renews nothing.
        QTRY_VERIFY(restoreRefused(f));
        QCOMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 0);
        // Waits the full 300 ms for the token to change and succeeds only if it did not. A plain
        // comparison could pass before a late step of the restore had run.
        QVERIFY(!QTest::qWaitFor([&] { return f.accessToken() != signedInWith; }, 300));
        QCOMPARE(f.refreshToken().has_value(), true);
        QVERIFY(f.auth().valueOrNull()->isLoggedIn);
        QCOMPARE(f.auth().valueOrNull()->currentUser->id, f.account.id);
        QVERIFY(!f.sessionExpired());
        // The session still works.
        f.backend.clearRequests();
        syncWait(f.auth().refreshUser());
        QCOMPARE(f.backend.requests().last().status, 200);
    }

    // A sign-out while a refresh (or the repeat after it) is in flight is final: the refresh
    // saves nothing, and the waiting refreshUser publishes no user into the signed-out state.
    void signOutDuringARefreshSticks_data()
    {
        QTest::addColumn<bool>("duringRepeat");
        QTest::newRow("during the refresh") << false;
        QTest::newRow("during the repeat") << true;
    }
    void signOutDuringARefreshSticks()
    {
        QFETCH(bool, duringRepeat);
        SessionFixture f;
        f.signIn();
        f.settled();
        // Makes refreshUser take the long way: GET /users/me gets 401, POST /auth/refresh renews
        // the token, and the GET is repeated.
        f.backend.expireAccessTokens();
        if (duringRepeat) {
            // Status 0 leaves the answer to the backend and adds only the delay. Two uses are
            // needed: the first GET, also slowed, gets its 401, and the second is the repeat that
            // must still be in flight at sign-out.
            f.backend.inject({QStringLiteral("GET"), QStringLiteral("/users/me"), 2, 0, {}, {}, 300, false});
        } else {
            f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/refresh"), 1, 0, {}, {}, 300, false});
        }
        // The server refuses the logout call as well; the local sign-out has to hold regardless.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/logout"), 1, 503});
        f.backend.clearRequests();
        // Kept and not waited for yet, so that it runs on while the test signs out.
        auto refreshing = f.auth().refreshUser();
        if (duringRepeat) {
            // Signs out only once the request in question has reached the backend. For the repeat
            // that is the second GET, as the first was the one refused.
            QTRY_COMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("/users/me")), 2);
        } else {
            QTRY_COMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 1);
        }
        syncWait(f.auth().logout());
        QCOMPARE(*f.auth().valueOrNull(), AuthState::signedOut());
        // The overtaken refresh may end normally or with ApiFailure; either will do. It has to be
        // finished before the state is compared again, since its last step is what could overwrite
        // the sign-out.
        try {
            syncWait(std::move(refreshing));
        } catch (const ApiFailure&) {
        }
        QCOMPARE(*f.auth().valueOrNull(), AuthState::signedOut());
        QCOMPARE(f.accessToken(), std::nullopt);
        QCOMPARE(f.refreshToken(), std::nullopt);
        // Signing out on purpose is not an expiry, so the flag that sends the router into its
        // expiry handling stays down.
        QVERIFY(!f.sessionExpired());
    }

    // Every expiry ends the connection, whether or not the flag was reset in between.
    void everyExpiryDisconnects_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("flag left raised") << false;
        QTest::newRow("flag reset by the router") << true;
    }
    void everyExpiryDisconnects()
    {
        QFETCH(bool, reset);
        SessionFixture f;
        f.settled();
        // The second round matters in the row that leaves the flag raised: it goes from true to
        // true, so a disconnect hung on the flag's change would work once and miss the next
        // expiry.
        for (int round = 0; round < 2; ++round) {
            f.loginAndConnect();
            QTRY_COMPARE(f.realtime().state(), ConnectionState::connected);
            f.backend.expireAccessTokens();
            f.backend.revokeRefreshTokens();
            QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(f.auth().refreshUser()));
            QVERIFY(f.sessionExpired());
            // The client is disconnected as soon as the failed call returns, while the backend
            // notices the closed socket a little later and is polled.
            QCOMPARE(f.realtime().state(), ConnectionState::disconnected);
            QTRY_COMPARE(f.backend.socketCount(), 0);
            if (reset) {
                f.c.read(sessionExpiredProvider.ref()).set(false);
                f.c.invalidate(authStateProvider.ref());
                QCOMPARE(f.settled(), AuthState::signedOut());
            }
        }
    }

    // Signing out ends what the session registered: after sign-out and sign-in, the next
    // disposal leaves the user topic once, so another holder's join and listener survive.
    void signOutEndsThePresenceRegistration()
    {
        SessionFixture f;
        f.settled();
        f.loginAndConnect();
        syncWait(f.auth().logout());
        f.loginAndConnect();
        // The topic now has two holders, the session and this one. One leave at the disposal keeps
        // it joined; a second leave, from a registration surviving the first login, would take it
        // from this holder too.
        f.realtime().joinTopic(f.userTopic()); // another holder on the same topic
        int heard = 0;
        auto unsubscribe = f.realtime().subscribe(f.userTopic(), [&](const RealtimeMessage&) { ++heard; });
        f.c.invalidate(authStateProvider.ref());
        QVERIFY(f.settled().isLoggedIn);
        QTRY_VERIFY(f.backend.joinedTopics().contains(f.userTopic()));
        // Published only after the join is seen, since an event sent earlier would reach nobody.
        f.backend.publish(f.userTopic(), QStringLiteral("friend_request"), {});
        QTRY_COMPARE(heard, 1);
        // The listener refers to `heard`, which is destroyed before the fixture declared above it,
        // so it has to be detached here.
        unsubscribe();
    }

    void dropReconnectRejoinThenSignOut()
    {
        SessionFixture f;
        f.settled();
        f.loginAndConnect();
        f.realtime().joinTopic(QStringLiteral("server:s1")); // as another holder would
        f.realtime().joinTopic(QStringLiteral("channel:c1"));
        // The lists are compared in alphabetical order, not in the order of joining, which was
        // user, server, channel.
        QTRY_COMPARE(f.backend.joinedTopics(), (QStringList{QStringLiteral("channel:c1"), QStringLiteral("server:s1"), f.userTopic()}));

        f.backend.dropAllSockets();
        // Waits for zero first. Asking for one socket straight away could be satisfied by the old
        // connection before its drop was noticed.
        QTRY_COMPARE(f.backend.socketCount(), 0);
        QTRY_COMPARE(f.backend.socketCount(), 1);
        QTRY_COMPARE(f.backend.joinedTopics(), (QStringList{QStringLiteral("channel:c1"), QStringLiteral("server:s1"), f.userTopic()}));

        // Created after the reconnect, so the attempts scheduled for the dropped sockets are not
        // counted against the sign-out.
        QSignalSpy scheduled(&f.realtime(), &RealtimeManager::reconnectScheduled);
        syncWait(f.auth().logout());
        QCOMPARE(*f.auth().valueOrNull(), AuthState::signedOut());
        QCOMPARE(f.accessToken(), std::nullopt);
        QCOMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/logout")), 1);
        // The logout call needs the access token, so it has to be taken up before the tokens are
        // cleared.
        QVERIFY(f.backend.requests().last().authorization.startsWith("Bearer "));
        QTRY_COMPARE(f.backend.socketCount(), 0);
        QTest::qWait(100); // several backoff periods
        QCOMPARE(scheduled.count(), 0);
        QCOMPARE(f.backend.socketCount(), 0);

        // Signing in again in the same run joins the user topic again.
        f.loginAndConnect();
        // Only the user topic comes back: the server and channel topics of the other holders ended
        // with the sign-out.
        QCOMPARE(f.backend.joinedTopics(), QStringList{f.userTopic()});
    }

    void logoutWithoutNetwork()
    {
        SessionFixture f;
        f.signIn();
        f.settled();
        QTRY_COMPARE(f.realtime().state(), ConnectionState::connected);
        // Cuts the connection instead of answering, for up to ten logout calls, so a repeated
        // attempt would not get through either.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/logout"), 10, 0, {}, {}, 0, true});
        syncWait(f.auth().logout());
        QCOMPARE(*f.auth().valueOrNull(), AuthState::signedOut());
        QCOMPARE(f.realtime().state(), ConnectionState::disconnected);
        QCOMPARE(f.accessToken(), std::nullopt);
    }

    void logoutWhenClearingFailsKeepsTheState()
    {
        SessionFixture f;
        f.signIn();
        const AuthState before = f.settled();
        // With the tokens impossible to remove, logout throws and leaves the state as it was.
        // Reporting a sign-out would be untrue: the next restore would find the tokens and sign in
        // again.
        f.secure->failRemoves = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(f.auth().logout()));
        QCOMPARE(*f.auth().valueOrNull(), before);
    }

    void sessionExpiryDisconnectsTheRealtimeClient()
    {
        SessionFixture f;
        f.signIn();
        f.settled();
        QTRY_COMPARE(f.realtime().state(), ConnectionState::connected);
        f.backend.expireAccessTokens();
        f.backend.revokeRefreshTokens();
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(f.auth().refreshUser()));
        QVERIFY(f.sessionExpired());
        QCOMPARE(f.realtime().state(), ConnectionState::disconnected);
        QTRY_COMPARE(f.backend.socketCount(), 0);

        // What the router does next.
        f.c.read(sessionExpiredProvider.ref()).set(false);
        // Invalidating makes the session restore anew. It finds no tokens, settles as signed out
        // and leaves the connection down.
        f.c.invalidate(authStateProvider.ref());
        QCOMPARE(f.settled(), AuthState::signedOut());
        QCOMPARE(f.realtime().state(), ConnectionState::disconnected);
    }

    void refreshUserAndLocalStatus()
    {
        SessionFixture f;
        f.settled();
        f.auth().setStatusLocally(UserStatus::dnd); // signed out: nothing
        QCOMPARE(*f.auth().valueOrNull(), AuthState::signedOut());

        f.loginAndConnect();
        // Changes the status in the published user alone. The next refreshUser replaces it with
        // the backend's value, here from idle back to online.
        f.auth().setStatusLocally(UserStatus::idle);
        QCOMPARE(int(f.auth().valueOrNull()->currentUser->status), int(UserStatus::idle));
        QCOMPARE(f.auth().valueOrNull()->currentUser->username, f.account.username);

        f.backend.clearRequests();
        syncWait(f.auth().refreshUser());
        QCOMPARE(int(f.auth().valueOrNull()->currentUser->status), int(UserStatus::online)); // as the backend has it
        QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("/users/me")), 1);
    }

    void textForm()
    {
        QCOMPARE(AuthState::signedOut().toString(),
                 QStringLiteral("AuthState(isLoggedIn: false, currentUser: null, isLoading: false, error: null)"));
        // Logged in without a user is a regular state, the one a restore ends in when the profile
        // could not be read.
        QCOMPARE(AuthState::signedIn(std::nullopt).toString(),
                 QStringLiteral("AuthState(isLoggedIn: true, currentUser: null, isLoading: false, error: null)"));
    }
};

// Needs an event loop for network and timers but no widgets, so a plain core application is
// enough.
QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
