/*
 * Drives the REST client against a running local backend and checks how it deals with expired
 * sessions, redirects, time-outs and oversized answers. A test builds its own fixture, scripts the
 * coming answers with inject() or a proxy rule, makes its calls and then compares what the caller
 * got with the requests the backend recorded and the tokens left in the store. The calls are
 * coroutines that start at once; syncWait() runs them to their end, while a test that must act in
 * between keeps the task and waits for the request to arrive first. Functions with a _data twin
 * run once per row.
 */
#include <QSignalSpy>
#include <QNetworkAccessManager>
#include <QTest>

#include "core/network/api_client.h"
#include "core/network/backend_fixture.h"
#include "core/network/fault_proxy.h"
#include "core/network/friendly_error.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

// Answered with 401 once the access token has expired, which makes it the call that sets off a
// refresh; /status is answered without a token.
const QString usersMe = QStringLiteral("/users/me");

// The order of construction matters: the base starts the backend before client is built, because
// options() reads the backend's address while the members are initialised. The counter stands
// ahead of the client whose callback raises it.
struct ClientFixture : testing::BackendFixture {
    int expiredSignals = 0;
    // Shares the token store with the fixture, so what signIn() saves is what this client sends,
    // and a test can read back what the client stored or cleared.
    ApiClient client{storage, [this] { ++expiredSignals; }, options()};

    ApiClientOptions options() const
    {
        ApiClientOptions o;
        o.baseUrl = backend.apiBase();
        o.refreshConnectTimeout = std::chrono::milliseconds(2000);
        // Long enough for the refreshes that tests delay by 300 ms, short enough for the one
        // delayed by 3000 ms to run into it.
        o.refreshReceiveTimeout = std::chrono::milliseconds(1000);
        return o;
    }

    // The failure the call ended with; fails the test when it succeeded.
    ApiFailure failureOf(QCoro::Task<ApiResponse> task)
    {
        // Only an ApiFailure counts as the expected end; an exception of another type passes
        // through to the test.
        try {
            syncWait(std::move(task));
        } catch (const ApiFailure& f) {
            return f;
        }
        // Ends the whole test program, not just the current function, so no value has to be
        // returned from here.
        qFatal("the call succeeded");
    }
};

// Holds the client by reference while it is suspended, so the caller has to wait for the task
// before the client goes away.
QCoro::Task<QList<int>> threeAtOnce(ApiClient& client)
{
    // Tasks start at once: all three are in flight before the first answer arrives.
    auto a = client.get(usersMe);
    auto b = client.get(usersMe);
    auto c = client.get(usersMe);
    QList<int> statuses;
    // Awaiting in turn does not put the calls in a queue, as they are already running; it only
    // fixes the order of the statuses to that of the calls.
    statuses << (co_await std::move(a)).status << (co_await std::move(b)).status << (co_await std::move(c)).status;
    co_return statuses;
}

// The REST client through a proxy of the test's own in front of the local backend.
struct ProxiedClient : ClientFixture {
    // Declared after the base and before the client below: it needs the port of a started backend,
    // and proxiedOptions() needs the port of this proxy.
    testing::FaultProxy proxy{backend.port()};
    // Uses the same store and counter as client. signIn() talks to the backend directly, so a rule
    // on the proxy does not disturb it.
    ApiClient proxied{storage, [this] { ++expiredSignals; }, proxiedOptions()};

    ApiClientOptions proxiedOptions() const
    {
        ApiClientOptions o = options();
        o.baseUrl = proxy.apiBase();
        return o;
    }
};

// Ways to make a refresh go wrong. A missing refresh token, the two refusals and a failed save end
// the session; the other four leave the stored pair as it was.
enum class RefreshSetup { noRefreshToken, refused401, refused400, serverError, timeOut, malformed, portalPage, saveFails };

} // namespace

// Test columns travel through QVariant, for which both enums are declared as meta-types. The macro
// belongs outside every namespace, hence its place between the anonymous one and the class.
Q_DECLARE_METATYPE(RefreshSetup)
Q_DECLARE_METATYPE(ostrim::ApiFailureKind)

class ApiClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three calls meet an expired token together. The first 401 has to start a refresh that the
    // other two join, since a refresh for each would show as more than one POST in the backend's
    // record.
    void concurrent401sShareOneRefresh()
    {
        ClientFixture f;
        f.signIn();
        f.backend.expireAccessTokens();
        // The refresh answers late, so all three 401s arrive while it runs.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/refresh"), 1, 0, {}, {}, 300, false});
        // Drops the sign-in from the record. Its 200 would otherwise meet the loop below, which
        // expects a 401 from whatever came before the refresh.
        f.backend.clearRequests();

        QCOMPARE(syncWait(threeAtOnce(f.client)), (QList<int>{200, 200, 200}));
        QCOMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 1);
        // Three GETs refused with 401 and one repeat of each after the refresh make six.
        QCOMPARE(f.backend.count(QStringLiteral("GET"), usersMe), 6);
        // The log holds a digest of each token, the same for the same token.
        const QByteArray bearer = "Bearer " + f.backend.logged(*f.accessToken()).toUtf8();
        const auto requests = f.backend.requests();
        int repeats = 0;
        // The record is walked in order of arrival and the refresh divides it: GETs ahead of it
        // must be the refused ones, GETs behind it the repeats with the newly stored token.
        bool refreshSeen = false;
        for (const auto& r : requests) {
            if (r.path == QLatin1String("/auth/refresh")) {
                refreshSeen = true;
                QVERIFY(r.authorization.isEmpty()); // the refresh goes out without a bearer
            } else if (refreshSeen) {
                QCOMPARE(r.status, 200);
                QCOMPARE(r.authorization, bearer);
                ++repeats;
            } else {
                QCOMPARE(r.status, 401);
            }
        }
        QCOMPARE(repeats, 3);
        QCOMPARE(f.expiredSignals, 0);
    }

    // refreshRequests is the number of refreshes that reach the backend. sessionEnds decides the
    // rest: either both tokens are cleared, one expiry is raised and the caller gets a 401, or the
    // pair stays and the call fails as not renewed, with status 0.
    void refreshOutcome_data()
    {
        QTest::addColumn<RefreshSetup>("setup");
        QTest::addColumn<int>("refreshRequests");
        QTest::addColumn<bool>("sessionEnds");
        QTest::newRow("no refresh token") << RefreshSetup::noRefreshToken << 0 << true;
        QTest::newRow("refused with 401") << RefreshSetup::refused401 << 1 << true;
        QTest::newRow("refused with 400") << RefreshSetup::refused400 << 1 << true;
        QTest::newRow("server error 503") << RefreshSetup::serverError << 1 << false;
        QTest::newRow("no answer in time") << RefreshSetup::timeOut << 1 << false;
        // An answer that is not the backend's refuses nothing: the pair stays.
        QTest::newRow("answer without the tokens") << RefreshSetup::malformed << 1 << false;
        QTest::newRow("a portal's page") << RefreshSetup::portalPage << 1 << false;
        // The one row in which the backend does grant a new pair and the session ends all the
        // same, as the tokens cannot be stored.
        QTest::newRow("saving the new pair fails") << RefreshSetup::saveFails << 1 << true;
    }
    void refreshOutcome()
    {
        QFETCH(RefreshSetup, setup);
        QFETCH(int, refreshRequests);
        QFETCH(bool, sessionEnds);
        ClientFixture f;
        f.signIn();
        f.backend.expireAccessTokens();
        const auto refreshPath = QStringLiteral("/auth/refresh");
        switch (setup) {
        // Takes away the refresh token alone. The access token has to stay, because a 401 to a
        // request without a bearer would not be a case for a refresh at all.
        case RefreshSetup::noRefreshToken: syncWait(f.secure->remove(TokenStorage::refreshTokenKey)); break;
        case RefreshSetup::refused401: f.backend.revokeRefreshTokens(); break;
        case RefreshSetup::refused400: f.backend.inject({{}, refreshPath, 1, 400}); break;
        case RefreshSetup::serverError: f.backend.inject({{}, refreshPath, 1, 503}); break;
        // Status 0 leaves the answer to the backend itself. The delay of 3000 ms outlasts the 1000
        // ms that options() grants a refresh.
        case RefreshSetup::timeOut: f.backend.inject({{}, refreshPath, 1, 0, {}, {}, 3000, false}); break;
        // Valid JSON with status 200 but no refresh token, so a check of the status alone would
        // take it for a success.
        case RefreshSetup::malformed: f.backend.inject({{}, refreshPath, 1, 200, R"({"access_token":"only-one"})"}); break;
        case RefreshSetup::portalPage:
            f.backend.inject({{}, refreshPath, 1, 200, "<html>Sign in to the Wi-Fi</html>", "text/html"});
            break;
        // Set only now, since signIn() writes to the same store. Removing tokens still has to
        // work, as the checks below expect both to be gone.
        case RefreshSetup::saveFails: f.secure->failWrites = true; break;
        }
        const auto tokensBefore = std::make_pair(f.accessToken(), f.refreshToken());

        const ApiFailure failure = f.failureOf(f.client.get(usersMe));
        // A pair that was not refused stands: the call failed for want of an answer, not of a session.
        QCOMPARE(failure.status(), sessionEnds ? 401 : 0);
        // notRenewed tells the caller that the tokens may still be good and a later try may
        // succeed, which a plain 401 would not.
        QCOMPARE(failure.kind(), sessionEnds ? ApiFailureKind::httpStatus : ApiFailureKind::notRenewed);
        QCOMPARE(f.backend.count(QStringLiteral("POST"), refreshPath), refreshRequests);
        QCOMPARE(f.expiredSignals, sessionEnds ? 1 : 0);
        if (sessionEnds) {
            QCOMPARE(f.accessToken(), std::nullopt);
            QCOMPARE(f.refreshToken(), std::nullopt);
            QCOMPARE(friendlyApiError(failure), QStringLiteral("Your session has expired — please log out and back in."));
            // A renewal that starts once the refused one is over (the socket's, late on a
            // loaded machine) finds the session ended and does not end it again.
            QVERIFY(!syncWait(f.client.renewTokens()));
            QCOMPARE(f.expiredSignals, 1);
        } else {
            // The same strings must still be there, not just some pair: a partial answer must not
            // have replaced one of the two.
            QCOMPARE(std::make_pair(f.accessToken(), f.refreshToken()), tokensBefore);
            QCOMPARE(friendlyApiError(failure), QStringLiteral("Could not reach the server — please try again."));
        }
    }

    // A refresh that started in one session ends in another (a sign-out, or a sign-in with
    // a fresh pair): it neither saves its pair nor clears the new session's, and raises no
    // expiry. Its waiters fail with their 401.
    void refreshOutlivedByItsSession_data()
    {
        // Both outcomes of the refresh are crossed with both ways a session can change, because a
        // late success could overwrite the new state and a late refusal could clear it.
        QTest::addColumn<bool>("signInMeanwhile");
        QTest::addColumn<int>("refreshStatus"); // 0: the refresh succeeds
        QTest::newRow("sign-out, refresh succeeds") << false << 0;
        QTest::newRow("sign-out, refresh refused") << false << 401;
        QTest::newRow("sign-in, refresh succeeds") << true << 0;
        QTest::newRow("sign-in, refresh refused") << true << 401;
    }
    void refreshOutlivedByItsSession()
    {
        QFETCH(bool, signInMeanwhile);
        QFETCH(int, refreshStatus);
        ClientFixture f;
        f.signIn();
        f.backend.expireAccessTokens();
        // The 300 ms hold the refresh open long enough for the session to change under it. With
        // status 0 the body given here is not used and the backend grants a real pair.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/refresh"), 1, refreshStatus,
                          R"({"error":"Unauthorized"})", "application/json", 300, false});
        // The task is kept, not awaited: it runs on while the next line spins the event loop until
        // the refresh has reached the backend. Changing the tokens earlier would test a session
        // that ended before its refresh began.
        auto call = f.client.get(usersMe);
        QTRY_COMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 1);
        if (signInMeanwhile) {
            // The backend never issued these strings, so finding them at the end shows that the
            // late refresh wrote nothing over them.
            syncWait(f.storage->saveTokens(QStringLiteral("new-access"), QStringLiteral("new-refresh")));
        } else {
            syncWait(f.storage->clearTokens());
        }
        // Stays 0 if the call succeeds, so a success shows up as a failed comparison with 401 and
        // the other rows still run, where failureOf() would end the program.
        int status = 0;
        try {
            syncWait(std::move(call));
        } catch (const ApiFailure& failure) {
            status = failure.status();
        }
        QCOMPARE(status, 401);
        const std::optional<QString> access = signInMeanwhile ? std::optional<QString>(QStringLiteral("new-access")) : std::nullopt;
        const std::optional<QString> refresh = signInMeanwhile ? std::optional<QString>(QStringLiteral("new-refresh")) : std::nullopt;
        QCOMPARE(f.accessToken(), access);
        QCOMPARE(f.refreshToken(), refresh);
        QCOMPARE(f.expiredSignals, 0);
    }

    // A 401 that comes back after its session ended (the user signed out, or out and in as
    // someone else, while it travelled) belongs to no one now: nothing is renewed, no session
    // ends, the tokens stored since stay. The caller hears its 401.
    void a401FromAnEndedSessionEndsNothing_data()
    {
        QTest::addColumn<bool>("signInMeanwhile");
        QTest::newRow("signed out meanwhile") << false;
        QTest::newRow("signed in anew meanwhile") << true;
    }
    void a401FromAnEndedSessionEndsNothing()
    {
        QFETCH(bool, signInMeanwhile);
        ClientFixture f;
        f.signIn();
        // The stored access token is still valid here; the 401 comes from this rule alone and is
        // held for 300 ms, so that the session can end while it is on its way.
        f.backend.inject(
            {QStringLiteral("GET"), usersMe, 1, 401, R"({"error":"Unauthorized"})", "application/json", 300, false});
        auto call = f.client.get(usersMe);
        QTRY_COMPARE(f.backend.count(QStringLiteral("GET"), usersMe), 1);
        // Runs in both rows, so a new sign-in also passes through a sign-out and the old session
        // is over in either case.
        syncWait(f.storage->clearTokens());
        if (signInMeanwhile) {
            syncWait(f.storage->saveTokens(QStringLiteral("new-access"), QStringLiteral("new-refresh")));
        }
        QCOMPARE(f.failureOf(std::move(call)).status(), 401);
        // A refresh here would be sent for a session the call never belonged to; in the second row
        // it would use the new session's refresh token.
        QCOMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 0);
        QCOMPARE(f.expiredSignals, 0);
        QCOMPARE(f.refreshToken(), signInMeanwhile ? std::optional<QString>(QStringLiteral("new-refresh")) : std::nullopt);
    }

    // A 401 from the refresh path itself must not call for another refresh, or a refused one would
    // set off the next without end. The single POST counted is the caller's own, and its refusal
    // does not end the session either.
    void refreshOnTheRefreshPathIsNeverAttempted()
    {
        ClientFixture f;
        f.signIn();
        f.backend.revokeRefreshTokens();
        ApiRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/auth/refresh");
        request.body = QJsonObject{{QStringLiteral("refresh_token"), QStringLiteral("stale")}};
        QCOMPARE(f.failureOf(f.client.send(request)).status(), 401);
        QCOMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 1);
        QCOMPARE(f.expiredSignals, 0);
    }

    void repeatFailureReachesTheCaller()
    {
        ClientFixture f;
        f.signIn();
        // The two rules for this path are used up in order: the first GET gets the 401, the
        // refresh succeeds, and the repeat gets the 404. The caller must hear of the 404 and its
        // message, not of the 401 that started it.
        f.backend.inject({QStringLiteral("GET"), usersMe, 1, 401});
        f.backend.inject({QStringLiteral("GET"), usersMe, 1, 404, R"({"error":"Gone fishing"})"});
        const ApiFailure failure = f.failureOf(f.client.get(usersMe));
        QCOMPARE(failure.status(), 404);
        QCOMPARE(apiServerMessage(std::make_exception_ptr(failure)), std::optional<QString>(QStringLiteral("Gone fishing")));
    }

    void endless401sAreBounded()
    {
        ClientFixture f;
        f.signIn();
        // Ten refusals are more than the client uses up. It goes GET, refresh, GET, refresh, GET,
        // which makes three GETs and two refreshes, and then hands the last 401 to the caller.
        f.backend.inject({QStringLiteral("GET"), usersMe, 10, 401});
        const ApiFailure failure = f.failureOf(f.client.get(usersMe));
        QCOMPARE(failure.status(), 401);
        QCOMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 2);
        QCOMPARE(f.backend.count(QStringLiteral("GET"), usersMe), 3);
        // Both refreshes were granted, so the session is good and its tokens stay, even though the
        // call itself ended with a 401.
        QCOMPARE(f.expiredSignals, 0);
        QVERIFY(f.accessToken().has_value());
    }

    // A 401 that says "wrong credentials" rather than "expired token" is the caller's answer:
    // no refresh, no end of the session, no repeat that would send the password again.
    void credential401sAreNeverRefreshed_data()
    {
        // tokensStored tells the two reasons for leaving a 401 alone apart: with a pair in the
        // store it is the path that rules a refresh out, without an access token it is the missing
        // bearer.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("tokensStored");
        QTest::newRow("sign-in with a stored pair") << QStringLiteral("/auth/login") << true;
        QTest::newRow("registration with a stored pair") << QStringLiteral("/auth/register") << true;
        QTest::newRow("reset request with a stored pair") << QStringLiteral("/auth/forgot-password") << true;
        QTest::newRow("any request without a bearer") << usersMe << false;
    }
    void credential401sAreNeverRefreshed()
    {
        QFETCH(QString, path);
        QFETCH(bool, tokensStored);
        ClientFixture f;
        if (tokensStored) {
            f.signIn();
        } else {
            // Only a refresh token: a refresh could still be tried, and must not be.
            syncWait(f.secure->write(TokenStorage::refreshTokenKey, QStringLiteral("left-over")));
        }
        // The method is left open because the rows differ: /users/me is fetched with GET, the
        // other paths are posted to.
        f.backend.inject({{}, path, 1, 401, R"({"error":"Invalid email or password"})"});
        // Forgets the fixture's own sign-in, so that the single request counted below is the call
        // under test and a repeat would show as a second.
        f.backend.clearRequests();
        const QJsonObject body{{QStringLiteral("email"), f.account.email}, {QStringLiteral("password"), QStringLiteral("wrong")}};
        const ApiFailure failure =
            f.failureOf(path == usersMe ? f.client.get(path) : f.client.post(path, QJsonValue(body)));
        QCOMPARE(failure.status(), 401);
        QCOMPARE(apiServerMessage(std::make_exception_ptr(failure)), std::optional<QString>("Invalid email or password"));
        QCOMPARE(f.backend.count(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 0);
        QCOMPARE(f.backend.requests().size(), 1);
        QCOMPARE(f.expiredSignals, 0);
        // Holds for both setups: the refresh token from the sign-in and the left-over one must
        // each survive the refusal.
        QCOMPARE(f.refreshToken().has_value(), true);
    }

    // The client the session builds at start brings no network stack up until it is used.
    void networkStackWithTheFirstRequest()
    {
        // The network manager is looked for among the client's child objects. None may exist after
        // construction, one after the first call, and still one after the second, which shows that
        // it is reused.
        ClientFixture f;
        QVERIFY(f.client.findChildren<QNetworkAccessManager*>().isEmpty());
        QCOMPARE(syncWait(f.client.get(QStringLiteral("/status"))).status, 200);
        QCOMPARE(f.client.findChildren<QNetworkAccessManager*>().size(), 1);
        QCOMPARE(syncWait(f.client.get(QStringLiteral("/status"))).status, 200);
        QCOMPARE(f.client.findChildren<QNetworkAccessManager*>().size(), 1);
    }

    void requestWithoutTokenCarriesNoBearer()
    {
        // No signIn() here, so the store is empty and there is no token to send.
        ClientFixture f;
        const ApiResponse status = syncWait(f.client.get(QStringLiteral("/status")));
        QCOMPARE(status.status, 200);
        QVERIFY(f.backend.requests().last().authorization.isEmpty());
        // The JSON content type goes out even on a GET that has no body.
        QCOMPARE(f.backend.requests().last().headers.value("content-type"), QByteArray("application/json"));
    }

    void jsonInAndOutWithQuery()
    {
        ClientFixture f;
        f.signIn();
        // The text holds characters that have a meaning of their own in a query (plus, ampersand,
        // equals sign, space) and a letter outside ASCII. Without proper encoding the value would
        // be split at the ampersand or its plus read as a space. The number arrives as text.
        QVariantMap query{{QStringLiteral("q"), QStringLiteral("a+b&c=d é")}, {QStringLiteral("n"), 3}};
        syncWait(f.client.get(QStringLiteral("/status"), query));
        const auto recorded = f.backend.requests().last();
        QCOMPARE(recorded.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("a+b&c=d é"));
        QCOMPARE(recorded.query.queryItemValue(QStringLiteral("n")), QStringLiteral("3"));

        const QJsonObject body{{QStringLiteral("email"), QStringLiteral("x")}, {QStringLiteral("n"), 2}};
        // These are no valid credentials, so the call has to fail; failureOf() takes the refusal
        // and only the body the backend recorded matters.
        f.failureOf(f.client.post(QStringLiteral("/auth/login"), body));
        QCOMPARE(f.backend.requests().last().body, QJsonValue(body));
    }

    void receiveTimeOutIsRecorded()
    {
        ClientFixture f;
        ApiClientOptions o = f.options();
        o.receiveTimeout = std::chrono::milliseconds(100);
        ApiClient client(f.storage, {}, o);
        // An answer after 2000 ms against a receive time-out of 100 ms leaves a wide margin on a
        // slow machine.
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/status"), 1, 0, {}, {}, 2000, false});
        const ApiFailure failure = f.failureOf(client.get(QStringLiteral("/status")));
        QCOMPARE(failure.kind(), ApiFailureKind::receiveTimeout);
        // Nothing was received, so there is no response to hand on; callers must check for one
        // before they read it.
        QVERIFY(!failure.response());
        QCOMPARE(friendlyApiError(failure), QStringLiteral("Could not reach the server — check your connection."));
    }

    void slowAnswerIsNotAConnectTimeOut()
    {
        // The connect time-out ends once the request is on the wire; a slow answer is
        // the receive time-out's business.
        ClientFixture f;
        ApiClientOptions o = f.options();
        // The answer takes 400 ms, four times this limit and far below the receive time-out. The
        // call succeeds only if the connect limit stops counting in time.
        o.connectTimeout = std::chrono::milliseconds(100);
        o.receiveTimeout = std::chrono::milliseconds(5000);
        ApiClient client(f.storage, {}, o);
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/status"), 1, 0, {}, {}, 400, false});
        QCOMPARE(syncWait(client.get(QStringLiteral("/status"))).status, 200);
    }

    void requestOwnReceiveTimeOutWins()
    {
        // A call that waits on slow work carries a longer receive time-out than the client's.
        ClientFixture f;
        ApiClientOptions o = f.options();
        // Would end the call, as the answer takes 400 ms. The 5000 ms given to send() must replace
        // this limit, not merely be added as a second one.
        o.receiveTimeout = std::chrono::milliseconds(100);
        ApiClient client(f.storage, {}, o);
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/status"), 1, 0, {}, {}, 400, false});
        const ApiRequest request{"GET", QStringLiteral("/status"), {}, {}, std::nullopt};
        QCOMPARE(syncWait(client.send(request, std::chrono::milliseconds(5000))).status, 200);
    }

    void noServerIsAConnectionFailure()
    {
        ClientFixture f;
        ApiClientOptions o = f.options();
        // A loopback port on which normally nothing listens, so the connection is refused at once
        // and no time-out is involved.
        o.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1/api"));
        ApiClient client(f.storage, {}, o);
        const ApiFailure failure = f.failureOf(client.get(usersMe));
        QCOMPARE(failure.kind(), ApiFailureKind::connectionFailed);
        // Without an HTTP answer the status is 0, so code that branches on the status has to look
        // at kind() to tell such failures apart.
        QCOMPARE(failure.status(), 0);
    }

    void failureTextCarriesNoSecrets()
    {
        ClientFixture f;
        f.signIn();
        // The error text of the answer is a marker of its own, so the check below can tell a leak
        // of the response body from a leak of the request's password.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/login"), 1, 500, R"({"error":"body-text-7"})"});
        const QJsonObject body{{QStringLiteral("email"), QStringLiteral("a@b")}, {QStringLiteral("password"), QStringLiteral("pw-secret-9")}};
        const ApiFailure failure = f.failureOf(f.client.post(QStringLiteral("/auth/login"), body));
        const QString text = QString::fromUtf8(failure.what());
        QVERIFY2(text.startsWith(QStringLiteral("POST /auth/login failed: 500")), qPrintable(text));
        // The text may name the method, the path and the status. It must hold nothing from the
        // request body, the answer's body or the authorization header.
        for (const QString& secret : {QStringLiteral("pw-secret-9"), QStringLiteral("body-text-7"), *f.accessToken(),
                                      QStringLiteral("Bearer")}) {
            QVERIFY2(!text.contains(secret), qPrintable(text));
        }
        // What the failure remembers of the request leaves the bearer out as well.
        for (const auto& h : failure.request().headers) {
            QVERIFY(h.first.compare("Authorization", Qt::CaseInsensitive) != 0);
        }
        // The server's message is kept out of the text only; it stays available through response()
        // for code that wants to show it.
        QCOMPARE(failure.response()->body.toObject().value(QStringLiteral("error")).toString(), QStringLiteral("body-text-7"));
    }

    // The backend (or whatever answers in its name) points a call at another host: the bearer,
    // the body and the refresh token stay home, and the call fails like any refused one.
    void redirectsNeverCarryCredentialsOffTheOrigin_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("viaRefresh");
        QTest::newRow("302 on a GET") << QByteArray("GET") << usersMe << 302 << false;
        // 307 and 308 ask the client to repeat the same method with the same body, so following
        // one would hand over the body as well as the bearer. The 302 row covers the bearer on a
        // GET.
        QTest::newRow("307 on a POST") << QByteArray("POST") << QStringLiteral("/servers") << 307 << false;
        QTest::newRow("308 on a PATCH") << QByteArray("PATCH") << usersMe << 308 << false;
        QTest::newRow("307 on the refresh") << QByteArray("POST") << QStringLiteral("/auth/refresh") << 307 << true;
    }
    void redirectsNeverCarryCredentialsOffTheOrigin()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, viaRefresh);
        ProxiedClient f;
        f.signIn();
        const QString access = *f.accessToken();
        const QString refresh = *f.refreshToken();
        testing::FaultProxy foreign;
        // The foreign host offers a token pair, so a client that followed the redirected refresh
        // would take it for a success and store it.
        foreign.setRule([](const testing::FaultProxy::Request&) {
            return testing::FaultProxy::answer(200, "OK", R"({"access_token":"a","refresh_token":"r"})");
        });
        // The proxy sees the full path on the request line, including the /api prefix that the
        // base address adds.
        const QByteArray target = "/api" + path.toUtf8();
        // Only the request under test is redirected; the others return no answer here and go on to
        // the backend. In the refresh row that lets the first GET fetch the real 401 that leads to
        // the refresh.
        f.proxy.setRule([&](const testing::FaultProxy::Request& r) -> std::optional<testing::FaultProxy::Answer> {
            if (r.method != method || r.target != target) {
                return std::nullopt;
            }
            return testing::FaultProxy::answer(status, "Moved", {}, {{"Location", foreign.baseUrl().toEncoded() + "/steal"}});
        });
        if (viaRefresh) {
            // With the access token expired, a GET draws a 401 and the client itself posts to the
            // refresh path, where the rule waits.
            f.backend.expireAccessTokens();
        }
        const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Team")}};
        const ApiFailure failure = f.failureOf(viaRefresh          ? f.proxied.get(usersMe)
                                               : method == "GET"   ? f.proxied.get(path)
                                               : method == "PATCH" ? f.proxied.patch(path, body)
                                                                   : f.proxied.post(path, body));
        // A refresh led off the origin is not followed, and refuses nothing: the session stands.
        QCOMPARE(failure.status(), viaRefresh ? 0 : status);
        // raw covers the request line, the headers and the body, so a token would be found in
        // whichever of them it travelled.
        for (const auto& r : foreign.requests()) {
            QVERIFY2(!r.headers.contains("authorization"), r.raw.constData());
            QVERIFY2(!r.raw.contains(access.toUtf8()) && !r.raw.contains(refresh.toUtf8()), r.raw.constData());
        }
        // A redirect is no refusal: the session and its tokens stay.
        QCOMPARE(f.expiredSignals, 0);
        // The very token from before the call, which also rules out that the foreign host's pair
        // was stored.
        QCOMPARE(*f.refreshToken(), refresh);
    }

    // An answer is bounded in size and in time, whatever the server announces or sends.
    void answersBeyondTheirBoundsFailCleanly_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("drip");
        QTest::addColumn<ApiFailureKind>("kind");
        // 6144 spaces in brackets make 6146 bytes, above the limit of 4096 set below. The text is
        // a valid, empty JSON array, so its size is the only thing that can make it fail.
        const QByteArray huge = "[" + QByteArray(6 * 1024, ' ') + "]";
        QTest::newRow("over the size, announced")
            << testing::FaultProxy::answer(200, "OK", huge).bytes << false << ApiFailureKind::other;
        // Without a Content-Length the body ends when the connection closes. The client cannot
        // refuse it by its headers and has to count the bytes as they come in.
        QByteArray unannounced = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + huge;
        QTest::newRow("over the size, until the close") << unannounced << false << ApiFailureKind::other;
        QTest::newRow("dripping past the deadline")
            << testing::FaultProxy::answer(200, "OK", R"({"id":"1","username":"ada"})").bytes << true
            << ApiFailureKind::receiveTimeout;
    }
    void answersBeyondTheirBoundsFailCleanly()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, drip);
        QFETCH(ApiFailureKind, kind);
        ClientFixture f;
        testing::FaultProxy proxy(f.backend.port());
        proxy.setRule([&](const testing::FaultProxy::Request& r) -> std::optional<testing::FaultProxy::Answer> {
            if (r.target != "/api/users/me") {
                return std::nullopt;
            }
            testing::FaultProxy::Answer a{answer, std::nullopt};
            if (drip) {
                // At 20 ms a byte, the 117 bytes of the dripping answer would take about 2.3
                // seconds, well past the deadline of 600 ms.
                a.drip = std::chrono::milliseconds(20);
            }
            return a;
        });
        ApiClientOptions o = f.options();
        o.baseUrl = proxy.apiBase();
        o.maxAnswerBytes = 4 * 1024;
        // Each byte comes well within the receive time-out; the whole does not come in time.
        o.receiveTimeout = std::chrono::milliseconds(500);
        // Counts for the answer as a whole, where the receive time-out starts again with each byte
        // and would never end a steady drip.
        o.answerDeadline = std::chrono::milliseconds(600);
        ApiClient client(f.storage, {}, o);
        f.signIn();
        const ApiFailure failure = f.failureOf(client.get(usersMe));
        QCOMPARE(failure.kind(), kind);
        QCOMPARE(f.expiredSignals, 0);
        QVERIFY(f.accessToken().has_value());
        // The client still serves the next call.
        proxy.setRule({});
        // With its rule emptied the proxy forwards to the backend, so this is a real answer
        // fetched by the same client that just failed.
        QCOMPARE(syncWait(client.get(usersMe)).status, 200);
    }

    void formErrorDetailsFromTheBackend()
    {
        ClientFixture f;
        const QJsonObject body{{QStringLiteral("email"), QStringLiteral("new@example.com")},
                               {QStringLiteral("username"), QStringLiteral("newbie")},
                               {QStringLiteral("password"), QStringLiteral("short")}};
        // The helpers take an exception pointer, so the caught failure is wrapped in one again.
        // The refusal is the backend's own, not an injected one, which ties the test to the form
        // of its validation errors: a list of messages under each field's name.
        const auto error = std::make_exception_ptr(f.failureOf(f.client.post(QStringLiteral("/auth/register"), body)));
        const auto details = apiErrorDetails(error);
        QVERIFY(details.has_value());
        QVERIFY(details->value(QStringLiteral("password")).isArray());
        QVERIFY(apiServerMessage(error).has_value());
    }
};

// Runs the tests with a core application: sockets and timers need its event loop, but no window
// system has to be there.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
