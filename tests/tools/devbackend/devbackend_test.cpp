// The local backend over real loopback sockets: REST with QNetworkAccessManager,
// realtime with QWebSocket.

#include "tools/devbackend/demo_seed.h"
#include "tools/devbackend/dev_agent.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_steam.h"
#include "tools/devbackend/dev_store.h"
#include "socket_peer.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <map>
#include <memory>

using namespace ostrim::dev;

namespace {

// Drives a local backend through real HTTP requests and websockets on loopback and checks its
// statuses, bodies, pushed events and stored state. Each test gets a fresh backend from init(),
// and a test that needs other options starts a second one and passes it to the helpers. A request
// goes from api(), which builds the address and the JSON, through call(), which waits for the
// reply and returns it as this struct. Realtime tests take an access token from login() to open a
// peer, join topics, and then wait for frames. Socket deliveries are asynchronous, so a test that
// expects silence first waits for a later event that must arrive.
struct Answer {
  // Stays 0 when no HTTP answer came at all, for example when the connection was dropped, so a
  // comparison with a real status fails instead of passing by chance.
  int status = 0;
  QJsonObject body;
  // The bytes as received. File contents and byte-for-byte comparisons need them, because body is
  // left empty for whatever does not parse as a JSON object.
  QByteArray raw;
  QByteArray contentType;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  // Lower-case keys let tests look up "retry-after" or "content-disposition" however the server
  // spells the name. An absent header reads as an empty value.
  QHash<QByteArray, QByteArray> headers;  // names in lower case
};

using Peer = SocketPeer;

// A join frame in the five-place array form: join reference, message reference, topic, event,
// payload. One reference serves for both of the first two places, so join("1", topic) is answered
// by a frame that starts with "1", "1".
QJsonArray join(const QString& ref, const QString& topic) { return {ref, ref, topic, "phx_join", QJsonObject{}}; }

}  // namespace

// Each private slot is one test, and a slot with the same name plus _data supplies its rows. The
// test library runs init() and cleanup() around every row as well as every plain test, so rows
// share no accounts, tokens or failure counts through the backend.
class DevBackendTest : public QObject {
  Q_OBJECT

 private:
  // The backend of the running test, which the helpers use unless they are given another. Tests
  // with their own options hold a second backend in a local variable beside this one.
  std::unique_ptr<DevBackend> backend;
  // Lives as long as the test object, across all the tests, and keeps connections open for reuse.
  // That is why init() clears its cache.
  QNetworkAccessManager nam;

  // Ends the whole run when the backend cannot start, since every request after that would fail
  // with a less telling message. QVERIFY is no choice here: on failure it returns without a value,
  // which a function with a result does not allow.
  std::unique_ptr<DevBackend> startBackend(DevBackendOptions options = {}) {
    auto b = std::make_unique<DevBackend>(options);
    if (!b->start()) qFatal("the backend did not start");
    return b;
  }

  // Sends one request and runs the event loop until the reply is finished, for at most ten
  // seconds. It checks nothing about the outcome: an HTTP error or a broken connection comes back
  // in the Answer for the test to judge. Tests that must do something while a request is pending
  // cannot use it and post through nam themselves.
  Answer call(const QByteArray& method, const QUrl& url, const QByteArray& body = {}, const QString& bearer = {},
              const QByteArray& contentType = "application/json", const QByteArray& host = {}) {
    QNetworkRequest request(url);
    // An empty content type leaves the header off, which is how tests fetch files and feeds. Calls
    // that leave the argument out send application/json even when they have no body.
    if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    // Replaces the Host header that would follow from the URL, so that a request can name one host
    // while it is sent to another.
    if (!host.isEmpty()) request.setRawHeader("Host", host);
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The spy is made after the request was sent, so a reply that is already finished would emit
    // nothing more. Asking isFinished() first avoids waiting the full ten seconds for a signal
    // that has gone by.
    if (!reply->isFinished() && !finished.wait(10000)) qWarning("no answer");
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.raw = reply->readAll();
    // Text that is not JSON, or whose top level is an array, gives an empty object here instead of
    // an error. Tests of such answers read raw.
    a.body = QJsonDocument::fromJson(a.raw).object();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.error = reply->error();
    for (const auto& [name, value] : reply->rawHeaderPairs()) a.headers.insert(name.toLower(), value);
    // The reply belongs to the caller of the network manager, which outlives the test, so without
    // this each request would leave one behind. All that is needed was copied out before.
    reply->deleteLater();
    return a;
  }

  // An empty body object sends no bytes at all, not "{}". The path is set as a URL path, in which
  // a question mark would be escaped, so a request with a query has to build its URL and go
  // through call(). For another backend, b must be given along with the bearer, which may be
  // empty.
  Answer api(const QByteArray& method, const QString& path, const QJsonObject& body = {}, const QString& bearer = {},
             DevBackend* b = nullptr) {
    b = b ? b : backend.get();
    QUrl url = b->apiBase();
    url.setPath(url.path() + path);
    return call(method, url, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(), bearer);
  }

  // Each call opens a session of its own, also for the same account. The tests on sign-out and
  // password change depend on this: two calls for Alice give two sessions that can end separately.
  Answer login(const DevBackend::Account& account) {
    return api("POST", "/auth/login", {{"email", account.email}, {"password", account.password}});
  }

  // The token travels in the query of the handshake address. The vsn value asks for the array form
  // of frames that join() builds and the tests compare.
  QUrl socketUrl(const QString& token, DevBackend* b = nullptr) {
    QUrl url = (b ? b : backend.get())->websocketUrl();
    url.setQuery("token=" + token + "&vsn=2.0.0");
    return url;
  }

  // Returns once the client side is connected, so a test can count sockets right away. A failed
  // connection only logs a warning, and the peer is returned all the same, so the test fails at
  // its next expectation. The state is asked first in case the connection came up before the spy
  // existed.
  std::unique_ptr<Peer> connectPeer(const QString& token) {
    auto peer = std::make_unique<Peer>(socketUrl(token));
    QSignalSpy connected(&peer->socket, &QWebSocket::connected);
    if (peer->socket.state() != QAbstractSocket::ConnectedState && !connected.wait(5000)) qWarning("no connection");
    return peer;
  }

  // The channels of a server as GET "/servers/<id>/channels" lists them to the token's user.
  QList<QJsonObject> listedChannels(const QString& serverId, const QString& token) {
    // Stays empty when the request fails or the answer has no categories, so a caller cannot tell
    // a refusal from a server without channels by this list alone.
    QList<QJsonObject> listed;
    const Answer answer = api("GET", "/servers/" + serverId + "/channels", {}, token);
    // Channels are nested in their categories in the answer. Flattening them keeps the order of
    // the categories and of the channels within each.
    for (const QJsonValue& category : answer.body.value("categories").toArray())
      for (const QJsonValue& channel : category.toObject().value("channels").toArray()) listed << channel.toObject();
    return listed;
  }

  // A socket of the token's session that has joined the topic.
  std::unique_ptr<Peer> joinedPeer(const QString& token, const QString& topic) {
    auto peer = connectPeer(token);
    peer->send(join("1", topic));
    // Waits for a reply to the join, whether it was accepted or refused. A test that publishes
    // straight afterwards needs this wait, since an event published before the join was handled
    // would not reach the peer.
    if (!QTest::qWaitFor([&] { return !peer->of(topic, "phx_reply").isEmpty(); }, 5000)) qWarning("no join reply");
    return peer;
  }

  // Alice's password changed to "a-new-secret" by the token's session.
  Answer changeAlicesPassword(const QString& token) {
    // From here on the demo password no longer signs Alice in to this backend, so a later sign-in
    // in the same test has to use the new one. The next test starts with a fresh backend and the
    // old password.
    return api("POST", "/users/me/password",
               {{"current_password", alice().password},
                {"password", "a-new-secret"},
                {"password_confirmation", "a-new-secret"}},
               token);
  }

  // Taken by position, so this needs a backend with demo data and the accounts in that order.
  // Tests also use these details with a second backend, which works because each backend is seeded
  // with the same addresses and passwords.
  DevBackend::Account alice() const { return backend->demoAccounts().at(0); }
  DevBackend::Account bob() const { return backend->demoAccounts().at(1); }

 private Q_SLOTS:
  // Test controls are switched on here because the request log, the frame log and the last-upload
  // fields that many tests read are filled only with them.
  void init() {
    // Drops connections left open to the backend of the test before, which is gone by now.
    // Otherwise a cached connection could be picked for a request to the new one.
    nam.clearConnectionCache();
    DevBackendOptions options;
    options.testControls = true;
    backend = startBackend(options);
  }
  // Runs after a failed test too. Peers and sockets are local to the tests and so are destroyed
  // before this, while the backend they were connected to still exists.
  void cleanup() { backend.reset(); }

  // Follows one session through its life: sign-in, an expired access token, renewal with the
  // refresh token, then sign-out. A refresh token works once, and each renewal hands out the next
  // one. The last part takes a session of Bob's, because Alice's has ended by then.
  void signInExpiryAndRefreshRotation() {
    const Answer signIn = login(alice());
    QCOMPARE(signIn.status, 200);
    const QString access = signIn.body.value("access_token").toString();
    const QString refresh = signIn.body.value("refresh_token").toString();
    QVERIFY(!access.isEmpty() && !refresh.isEmpty() && access != refresh);
    QCOMPARE(signIn.body.value("user").toObject().value("id").toString(), alice().id);

    const Answer me = api("GET", "/users/me", {}, access);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.body.value("email").toString(), alice().email);
    for (const char* key : {"id", "username", "display_name", "status", "created_at"})
      QVERIFY2(me.body.contains(QLatin1String(key)), key);
    // The log holds a digest in place of the token, and logged() gives the same digest for the
    // same token, so the two can be compared although the token itself is not kept.
    QCOMPARE(backend->requests().last().authorization, "Bearer " + backend->logged(access).toLatin1());

    // Ends the access tokens only. The refresh token of the same session must still work, as the
    // renewal below shows.
    backend->expireAccessTokens();
    const Answer expired = api("GET", "/users/me", {}, access);
    QCOMPARE(expired.status, 401);
    QCOMPARE(expired.body.value("error").toString(), QStringLiteral("Unauthorized"));

    const Answer renewed = api("POST", "/auth/refresh", {{"refresh_token", refresh}});
    QCOMPARE(renewed.status, 200);
    const QString access2 = renewed.body.value("access_token").toString();
    const QString refresh2 = renewed.body.value("refresh_token").toString();
    QVERIFY(!access2.isEmpty() && refresh2 != refresh);
    QCOMPARE(api("GET", "/users/me", {}, access2).status, 200);
    QCOMPARE(api("POST", "/auth/refresh", {{"refresh_token", refresh}}).status, 401);  // spent by rotation

    // Signing out with the access token also ends the refresh token of that session, so neither
    // half of the pair can carry on.
    QCOMPARE(api("POST", "/auth/logout", {}, access2).status, 200);
    QCOMPARE(api("POST", "/auth/refresh", {{"refresh_token", refresh2}}).status, 401);
    QCOMPARE(api("GET", "/users/me", {}, access2).status, 401);

    const Answer other = login(bob());
    // The counterpart of expiring access tokens: the refresh token is refused, while the access
    // token handed out with it goes on working until it runs out by itself.
    backend->revokeRefreshTokens();
    QCOMPARE(api("POST", "/auth/refresh", {{"refresh_token", other.body.value("refresh_token")}}).status, 401);
    QCOMPARE(api("GET", "/users/me", {}, other.body.value("access_token").toString()).status, 200);
  }

  void accessTokensExpireAfterTheirLifetime() {
    DevBackendOptions options;
    // Without demo data there are no accounts, so the test makes the one it signs in with.
    options.demoData = false;
    options.accessTokenTtlMs = 50;
    auto shortLived = startBackend(options);
    const auto account = shortLived->createUser("eve@example.org", "eve", "long-enough-1");
    const Answer signIn =
        api("POST", "/auth/login", {{"email", account.email}, {"password", account.password}}, {}, shortLived.get());
    QCOMPARE(signIn.status, 200);
    const QString access = signIn.body.value("access_token").toString();
    // The request is repeated until the answer is 401, so the test needs no exact timing. With a
    // lifetime of 50 ms the first try may still get 200, and a slow machine only makes the 401
    // come sooner.
    QTRY_COMPARE(api("GET", "/users/me", {}, access, shortLived.get()).status, 401);
  }

  void credentialErrors_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("field");  // the "details" entry expected, or empty
    QTest::addColumn<QString>("message");

    // This row and the next expect the same outcome, 401 without a field to blame, so the answer
    // does not show whether the address or the password was wrong.
    QTest::newRow("wrong password") << "/auth/login"
                                    << QJsonObject{{"email", "alice@ostrim.dev"}, {"password", "nope-nope"}} << 401
                                    << "" << "";
    QTest::newRow("unknown e-mail") << "/auth/login"
                                    << QJsonObject{{"email", "nobody@ostrim.dev"}, {"password", "ostrim-alice"}}
                                    << 401 << "" << "";
    // Each registration row spoils one value and keeps the other two valid, so the expected
    // complaint can come from that value only.
    auto reg = [](const char* email, const char* username, const char* password) {
      return QJsonObject{{"email", email}, {"username", username}, {"password", password}};
    };
    // The address differs from Alice's in case only. The user name alice2 is free, so nothing but
    // the address can cause the refusal.
    QTest::newRow("e-mail taken, other case") << "/auth/register" << reg("ALICE@ostrim.dev", "alice2", "long-enough")
                                              << 422 << "email" << "has already been taken";
    QTest::newRow("e-mail without @") << "/auth/register" << reg("alice.ostrim.dev", "alice2", "long-enough") << 422
                                      << "email" << "has invalid format";
    QTest::newRow("user name taken") << "/auth/register" << reg("new@ostrim.dev", "Bob", "long-enough") << 422
                                     << "username" << "has already been taken";
    QTest::newRow("user name short") << "/auth/register" << reg("new@ostrim.dev", "ab", "long-enough") << 422
                                     << "username" << "should be at least 3 character(s)";
    QTest::newRow("user name hyphen") << "/auth/register" << reg("new@ostrim.dev", "new-user", "long-enough") << 422
                                      << "username" << "has invalid format";
    // Seven characters, one below the minimum of eight. The other side of the limit is covered by
    // the registration test, where "12345678" is accepted.
    QTest::newRow("password 7") << "/auth/register" << reg("new@ostrim.dev", "newuser", "1234567") << 422
                                << "password" << "should be at least 8 character(s)";
    QTest::newRow("unknown refresh token") << "/auth/refresh" << QJsonObject{{"refresh_token", "made-up"}} << 401
                                           << "" << "";
  }

  void credentialErrors() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, field);
    QFETCH(QString, message);
    const Answer answer = api("POST", path, body);
    QCOMPARE(answer.status, status);
    QVERIFY(!answer.body.value("error").toString().isEmpty());
    if (!field.isEmpty()) {
      // Complaints are grouped by field, each with a list of messages, and the first message is
      // compared. Rows with an empty field skip this, because their answers blame no field.
      QCOMPARE(answer.body.value("details").toObject().value(field).toArray().first().toString(), message);
    }
    QVERIFY(!answer.body.contains("access_token"));
  }

  void registrationSignsInAndResetNeverTellsWhoExists() {
    // The spaces around the address are part of the test: it has to be stored without them, and
    // the sign-in further down uses the trimmed form. No display name is sent, so the user name
    // has to serve as one.
    const Answer created =
        api("POST", "/auth/register", {{"email", " new@ostrim.dev "}, {"username", "new_user"}, {"password", "12345678"}});
    QCOMPARE(created.status, 201);
    const QJsonObject user = created.body.value("user").toObject();
    QCOMPARE(user.value("email").toString(), QStringLiteral("new@ostrim.dev"));
    QCOMPARE(user.value("display_name").toString(), QStringLiteral("new_user"));
    QCOMPARE(api("GET", "/users/me", {}, created.body.value("access_token").toString()).body.value("id"),
             user.value("id"));
    QCOMPARE(api("POST", "/auth/login", {{"email", "new@ostrim.dev"}, {"password", "12345678"}}).status, 200);

    const Answer known = api("POST", "/auth/forgot-password", {{"email", "alice@ostrim.dev"}});
    const Answer unknown = api("POST", "/auth/forgot-password", {{"email", "nobody@ostrim.dev"}});
    QCOMPARE(known.status, 200);
    QCOMPARE(unknown.status, 200);
    // Comparing the raw bytes, not the parsed bodies, rules out any difference in the answers that
    // could tell a known address from an unknown one. That the two requests were handled at all
    // shows in the list of reset requests below.
    QCOMPARE(known.raw, unknown.raw);
    QCOMPARE(backend->passwordResetRequests(), (QStringList{"alice@ostrim.dev", "nobody@ostrim.dev"}));
  }

  // Goes through the realtime protocol with two signed-in sockets. References sent by a client
  // come back in its replies, while events pushed by the server carry null in both places. The
  // steps build on each other, and the later counts include the frames of the earlier ones.
  void realtimeJoinBroadcastTypingAndLeave() {
    const QString aliceToken = login(alice()).body.value("access_token").toString();
    const QString bobToken = login(bob()).body.value("access_token").toString();
    auto a = connectPeer(aliceToken);
    auto b = connectPeer(bobToken);
    QCOMPARE(backend->socketCount(), 2);

    const QString topic = "channel:c1";
    a->send(join("1", topic));
    a->send(join("2", "user:" + alice().id));
    b->send(join("7", topic));
    QTRY_COMPARE(a->of(topic, "phx_reply").size(), 1);
    QCOMPARE(a->of(topic, "phx_reply").first(),
             (QJsonArray{"1", "1", topic, "phx_reply", QJsonObject{{"status", "ok"}, {"response", QJsonObject{}}}}));
    QTRY_COMPARE(b->of(topic, "phx_reply").size(), 1);
    // Both peers joined channel:c1, yet it is expected once: the list holds topics, not joins.
    QTRY_COMPARE(backend->joinedTopics(), (QStringList{topic, "user:" + alice().id}));

    backend->publish(topic, "new_message", {{"id", "m1"}});
    QTRY_COMPARE(a->of(topic, "new_message").size(), 1);
    QTRY_COMPARE(b->of(topic, "new_message").size(), 1);
    QCOMPARE(a->of(topic, "new_message").first(),
             (QJsonArray{QJsonValue::Null, QJsonValue::Null, topic, "new_message", QJsonObject{{"id", "m1"}}}));

    // Typing goes to the others only, stamped with the sender; a spoofed id is overwritten.
    a->send({QJsonValue::Null, "123", topic, "typing", QJsonObject{{"user_id", "someone-else"}}});
    QTRY_COMPARE(b->of(topic, "typing").size(), 1);
    QCOMPARE(b->of(topic, "typing").first()[4].toObject(),
             (QJsonObject{{"user_id", alice().id}, {"username", "alice"}}));

    // Text that is not a frame is ignored and the socket stays usable.
    a->socket.sendTextMessage("not json at all");
    // The reply to this heartbeat shows that the bad text did not cost the connection. It also
    // marks a point in time: the typing frame went out before it on the same socket, so an echo to
    // its sender would have had its chance by then.
    a->send({QJsonValue::Null, "9", "phoenix", "heartbeat", QJsonObject{}});
    QTRY_COMPARE(a->of("phoenix", "phx_reply").size(), 1);
    QCOMPARE(a->of("phoenix", "phx_reply").first(),
             (QJsonArray{QJsonValue::Null, "9", "phoenix", "phx_reply",
                         QJsonObject{{"status", "ok"}, {"response", QJsonObject{}}}}));
    QVERIFY(a->of(topic, "typing").isEmpty());

    // After a leave nothing more of that topic arrives; a later event on another
    // topic of the same socket proves the first one was not delivered.
    a->send({QJsonValue::Null, QJsonValue::Null, topic, "phx_leave", QJsonObject{}});
    // Two replies, one to the join and one to the leave. The wait matters: were m2 published
    // before the leave had been handled, it would rightly be delivered and the test would fail.
    QTRY_COMPARE(a->of(topic, "phx_reply").size(), 2);
    backend->publish(topic, "new_message", {{"id", "m2"}});
    backend->publish("user:" + alice().id, "mention", {});
    QTRY_COMPARE(a->of("user:" + alice().id, "mention").size(), 1);
    QCOMPARE(a->of(topic, "new_message").size(), 1);
    // Bob did not leave, so he has both m1 and m2. This proves that m2 was sent out and that its
    // absence at Alice's peer comes from her leaving.
    QTRY_COMPARE(b->of(topic, "new_message").size(), 2);

    // Five frames from Alice's peer, namely two joins, typing, heartbeat and leave, and one join
    // from Bob's make six. The text that was not a frame is not counted.
    QCOMPARE(backend->receivedFrames().size(), 6);
    QCOMPARE(backend->receivedFrames().first(), join("1", topic));

    // The spy has to exist before the sockets are dropped, or it could miss the disconnect and the
    // wait would run out.
    QSignalSpy aGone(&a->socket, &QWebSocket::disconnected);
    backend->dropAllSockets();
    QTRY_COMPARE(aGone.size(), 1);
    QTRY_COMPARE(backend->socketCount(), 0);
  }

  // Typing on a channel topic is the one event that a client may pass to other clients. The test
  // sends forged copies of the backend's own events first and a permitted typing last, so that the
  // arrival of the last shows the others were held back.
  void clientsSendEachOtherOnlyTypingInTheirOwnName() {
    auto a = connectPeer(login(alice()).body.value("access_token").toString());
    auto b = connectPeer(login(bob()).body.value("access_token").toString());
    const QString channel = "channel:c1";
    const QString server = "server:s1";
    for (Peer* p : {a.get(), b.get()}) {
      p->send(join("1", channel));
      p->send(join("2", server));
    }
    // Each peer joined the channel before the server topic on the same socket, so a reply on the
    // server topic means that both joins have been handled.
    QTRY_VERIFY(a->of(server, "phx_reply").size() == 1 && b->of(server, "phx_reply").size() == 1);

    // What only the backend announces: a forged message, edit, deletion, reaction or presence
    // reaches nobody, and the sender hears it refused.
    const QJsonObject forged{{"id", "m1"}, {"author_id", bob().id}, {"content", "hi"}, {"type", "system"}};
    const QStringList backendEvents{"new_message", "message_updated", "message_deleted", "reaction_updated",
                                    "presence_update", "voice_state_update", "channel_created"};
    for (const QString& event : backendEvents) {
      // The event name doubles as the message reference, so these replies differ from those to the
      // joins, which carry "1" and "2".
      a->send({QJsonValue::Null, event, channel, event, forged});
      a->send({QJsonValue::Null, event, server, event, forged});
    }
    // Typing on a server's topic is no channel's typing.
    a->send({QJsonValue::Null, "t0", server, "typing", QJsonObject{}});
    // Who types is the sender, whatever the payload says.
    a->send({QJsonValue::Null, "t1", channel, "typing", QJsonObject{{"user_id", bob().id}, {"username", "bob"}}});
    // The typing was sent after all the forged events, so once it has come through, a forged one
    // that had been passed on would already be here. The check for emptiness below depends on this
    // order.
    QTRY_COMPARE(b->of(channel, "typing").size(), 1);
    QCOMPARE(b->of(channel, "typing").first()[4].toObject(),
             (QJsonObject{{"user_id", alice().id}, {"username", "alice"}}));
    // Two replies to joins, fourteen to the seven forged events on two topics and one to the
    // typing on the server topic make 17. The permitted typing gets no reply, so it does not
    // appear in the sum.
    QTRY_COMPARE(a->of(server, "phx_reply").size() + a->of(channel, "phx_reply").size(),
                 2 + 2 * int(backendEvents.size()) + 1);
    for (const QString& event : backendEvents) {
      QVERIFY2(b->of(channel, event).isEmpty() && b->of(server, event).isEmpty(), qPrintable(event));
      QVERIFY2(a->of(channel, event).isEmpty(), qPrintable(event));
    }
    QVERIFY(b->of(server, "typing").isEmpty());
    // The replies to the two joins are left out by their references. What remains answers the
    // forged events and the misplaced typing, and must be errors.
    for (const QJsonArray& reply : a->of(channel, "phx_reply") + a->of(server, "phx_reply"))
      if (reply[1] != "1" && reply[1] != "2")
        QCOMPARE(reply[4].toObject().value("status").toString(), QStringLiteral("error"));
  }

  void membershipEndedEndsWhatItAllowed_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("kick") << "kick";
    QTest::newRow("ban") << "ban";
    QTest::newRow("leave") << "leave";
    QTest::newRow("server deleted") << "delete";
  }

  // A membership that ends (or a server that goes) ends the member's joins of its topics,
  // their typing there and the agent sessions they started in its channels.
  void membershipEndedEndsWhatItAllowed() {
    QFETCH(QString, how);
    auto& servers = backend->module<ServersModule>();
    auto& agent = backend->module<AgentModule>();
    // Takes out the pause between the agent's steps, so the session gets to its plan without the
    // test waiting through delays.
    agent.setStepDelayMs(0);
    const QString serverId = servers.addServer(alice().id, "Club", "club-door");
    const QString category = servers.addCategory(serverId, "Chat");
    const QString text = servers.addChannel(serverId, category, "general");
    const QString voice = servers.addChannel(serverId, category, "Lounge", "voice");
    servers.addMember(serverId, bob().id);
    // A third member, who stays offline until the membership has ended. Her arrival then causes a
    // presence update that the owner should see and the former member should not.
    const auto dana = backend->createUser("di@example.org", "di", "long-enough-4");
    servers.addMember(serverId, dana.id);
    const QString aliceToken = login(alice()).body.value("access_token").toString();
    const QString bobToken = login(bob()).body.value("access_token").toString();
    // The order matters below: first() is the server's topic, and last() is the one whose reply is
    // waited for after the joins have been sent in this order.
    const QStringList topics{"server:" + serverId, "channel:" + text, "channel:" + voice};
    const Answer started =
        api("POST", "/agent/sessions", {{"channel_id", text}, {"prompt", "Add a retry policy"}}, bobToken);
    QCOMPARE(started.status, 201);
    const QString session = started.body.value("session").toObject().value("id").toString();
    // The session has to reach the point where it waits for approval before the membership ends.
    // Otherwise the refused approval further down would prove nothing about the membership.
    QTRY_COMPARE(agent.sessionState(session), QStringLiteral("plan_review"));

    // A stranger's join of the server's topics is refused from the start.
    const auto stranger = backend->createUser("cy@example.org", "cy", "long-enough-3");
    auto outsider = connectPeer(login(stranger).body.value("access_token").toString());
    outsider->send(join("1", topics.first()));
    QTRY_COMPARE(outsider->of(topics.first(), "phx_reply").size(), 1);
    QCOMPARE(outsider->of(topics.first(), "phx_reply").first()[4].toObject().value("status").toString(),
             QStringLiteral("error"));

    auto owner = connectPeer(aliceToken);
    auto member = connectPeer(bobToken);
    for (const QString& topic : topics) {
      owner->send(join("1", topic));
      member->send(join("1", topic));
    }
    // A peer's joins go out in the order of the list over one socket, so the reply to the last one
    // stands for all three.
    QTRY_COMPARE(member->of(topics.last(), "phx_reply").size(), 1);
    QTRY_COMPARE(owner->of(topics.last(), "phx_reply").size(), 1);

    const QString server = "/servers/" + serverId;
    // The owner removes, bans or deletes, while leaving is done by the member with his own token.
    // All four ways are expected to give 204 and the same consequences.
    const Answer ended = how == "kick"    ? api("DELETE", server + "/members/" + bob().id, {}, aliceToken)
                         : how == "ban"   ? api("POST", server + "/bans", {{"user_id", bob().id}}, aliceToken)
                         : how == "leave" ? api("DELETE", server + "/leave", {}, bobToken)
                                          : api("DELETE", server, {}, aliceToken);
    QCOMPARE(ended.status, 204);
    // The agent stops working for the member there, and takes no more decisions of theirs.
    QCOMPARE(agent.sessionState(session), QStringLiteral("cancelled"));
    const QJsonObject approve{{"action", "approve_plan"}, {"nonce", "n1"}};
    // Refused because the membership is gone, and the state is read again to make sure that the
    // refused approval did not set the cancelled session going.
    QCOMPARE(api("POST", "/agent/sessions/" + session + "/actions", approve, bobToken).status, 403);
    QCOMPARE(agent.sessionState(session), QStringLiteral("cancelled"));
    // The member is told that each join has ended...
    for (const QString& topic : topics) QTRY_COMPARE(member->of(topic, "phx_close").size(), 1);

    // ...and hears nothing more there: no message, no new channel, no one's presence.
    backend->publish("channel:" + text, "new_message", {{"id", "m1"}});
    auto arriving = connectPeer(login(dana).body.value("access_token").toString());
    // Once the server is deleted there is no channel to add and no owner joined to watch, so these
    // steps apply to the other three ways.
    if (how != "delete") {
      QCOMPARE(api("POST", server + "/channels", {{"name", "secret"}, {"type", 0}, {"category_id", category}}, aliceToken)
                   .status,
               201);
      // What the owner receives shows that the three events were really sent. Without it, the
      // member's silence could also mean that nothing had happened. Owner and member connected
      // before they joined, so the one presence update is that of the third member.
      QTRY_COMPARE(owner->of(topics.first(), "channel_created").size(), 1);
      QTRY_COMPARE(owner->of(topics.first(), "presence_update").size(), 1);
      QTRY_COMPARE(owner->of("channel:" + text, "new_message").size(), 1);
    }
    member->send({QJsonValue::Null, "t1", "channel:" + text, "typing", QJsonObject{}});
    // The heartbeat is handled on the member's own socket, so its reply also comes after anything
    // sent to him earlier. It tells the test when it may look for missing events.
    member->send({QJsonValue::Null, "9", "phoenix", "heartbeat", QJsonObject{}});
    QTRY_COMPARE(member->of("phoenix", "phx_reply").size(), 1);
    for (const QString& topic : topics) {
      QVERIFY2(member->of(topic, "channel_created").isEmpty() && member->of(topic, "new_message").isEmpty() &&
                   member->of(topic, "presence_update").isEmpty(),
               qPrintable(topic));
    }
    // A deleted server takes everyone's joins with it; otherwise the owner's stay.
    if (how == "delete") {
      for (const QString& topic : topics) QTRY_COMPARE(owner->of(topic, "phx_close").size(), 1);
      return;
    }
    QVERIFY(owner->of(topics.first(), "phx_close").isEmpty());
    // Nor does the member type there: the typing was taken in before the heartbeat was
    // answered, so had it gone out it would reach the owner before this message.
    backend->publish("channel:" + text, "new_message", {{"id", "m2"}});
    QTRY_COMPARE(owner->of("channel:" + text, "new_message").size(), 2);
    QVERIFY(owner->of("channel:" + text, "typing").isEmpty());

    // Joining again is refused, as for any stranger.
    member->send(join("2", topics.first()));
    // The second reply on this topic; the first answered the join made while he was still a
    // member.
    QTRY_COMPARE(member->of(topics.first(), "phx_reply").size(), 2);
    QCOMPARE(member->of(topics.first(), "phx_reply").last()[4].toObject().value("status").toString(),
             QStringLiteral("error"));
  }

  void mentionsReachWhoeverIsNamed_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("named");  // of "sam" and "samuel"
    QTest::newRow("at the start") << "@sam can you look" << QStringList{"sam"};
    QTest::newRow("in capitals, before a full stop") << "thanks @SAMUEL." << QStringList{"samuel"};
    QTest::newRow("in brackets") << "(@sam)" << QStringList{"sam"};
    // The shorter name must not be counted again inside the longer one, nor the longer one be
    // taken for the shorter: each of the two gets one mention.
    QTest::newRow("both, one a prefix of the other") << "@sam and @samuel" << QStringList{"sam", "samuel"};
    QTest::newRow("twice") << "@sam @sam" << QStringList{"sam"};
    // The text starts with both names but goes on with a letter, so neither sam nor samuel is
    // meant. A match by prefix would fail this row.
    QTest::newRow("a longer name") << "@samuels" << QStringList{};
    QTest::newRow("a name going on with _") << "@sam_" << QStringList{};
    // An @ that follows a letter belongs to a word and starts no mention, although a member's name
    // comes right after it.
    QTest::newRow("an e-mail address") << "mail ada@sam.dev" << QStringList{};
    QTest::newRow("after another @") << "@@sam" << QStringList{};
    QTest::newRow("the author's own name") << "@ada" << QStringList{};
  }

  // A post names members by "@username": each one named, and only they, is told once.
  void mentionsReachWhoeverIsNamed() {
    QFETCH(QString, content);
    QFETCH(QStringList, named);
    auto& servers = backend->module<ServersModule>();
    const auto ada = backend->createUser("ada@example.org", "ada", "long-enough-1");
    const QString serverId = servers.addServer(ada.id, "Club");
    const QString channel = servers.addChannel(serverId, servers.addCategory(serverId, "Text"), "general");
    // A std::map because the peers are held by unique_ptr, which cannot be copied, and the
    // implicitly shared Qt containers want values that can.
    std::map<QString, std::unique_ptr<Peer>> peers;
    QHash<QString, QString> topics;
    for (const QString& name : {"sam", "samuel", "ada"}) {
      // Ada has been created already as the owner of the server, so she is reused and not added as
      // a member. The other two are new users who have to join it.
      const auto user = name == u"ada" ? ada : backend->createUser(name + "@example.org", name, "long-enough-2");
      if (name != u"ada") servers.addMember(serverId, user.id);
      // Mentions are delivered on the personal topic of whoever is named, so each peer listens to
      // its own user's topic, not to the channel.
      topics.insert(name, "user:" + user.id);
      peers[name] = joinedPeer(login(user).body.value("access_token").toString(), topics.value(name));
    }
    const QString adaToken = login(ada).body.value("access_token").toString();
    QCOMPARE(api("POST", "/channels/" + channel + "/messages", {{"content", content}}, adaToken).status, 201);
    // Whatever was to come of the post has come once this, published after it, has.
    for (const auto& [name, peer] : peers) {
      backend->publish(topics.value(name), "marker", {});
      QTRY_COMPARE(peer->of(topics.value(name), "marker").size(), 1);
      // Ada has a peer as well and is in none of the expected lists, so each row also checks that
      // the author gets no mention of her own post.
      QVERIFY2(peer->of(topics.value(name), "mention").size() == (named.contains(name) ? 1 : 0), qPrintable(name));
    }
  }

  void refusedJoinAnswersUnauthorized() {
    auto peer = connectPeer(login(alice()).body.value("access_token").toString());
    backend->refuseJoins("server:secret");
    peer->send(join("1", "server:secret"));
    QTRY_COMPARE(peer->of("server:secret", "phx_reply").size(), 1);
    QCOMPARE(peer->of("server:secret", "phx_reply").first()[4].toObject(),
             (QJsonObject{{"status", "error"}, {"response", QJsonObject{{"reason", "unauthorized"}}}}));
    // Published while the peer is connected but not joined. The last check shows that a later join
    // does not bring such events after the fact.
    backend->publish("server:secret", "channel_created", {});
    // The refusal lasts until it is switched off and is not remembered for the socket: the same
    // peer can join with a new reference right afterwards.
    backend->refuseJoins("server:secret", false);
    peer->send(join("2", "server:secret"));
    QTRY_COMPARE(peer->of("server:secret", "phx_reply").size(), 2);
    QCOMPARE(peer->of("server:secret", "phx_reply").last()[4].toObject().value("status").toString(),
             QStringLiteral("ok"));
    QVERIFY(peer->of("server:secret", "channel_created").isEmpty());
  }

  // Presence is announced for a user, not for a socket: status 1 with the first socket and 0 when
  // the last one closes. Bob watches from a server that both belong to, because updates go out on
  // server topics.
  void presenceFollowsFirstAndLastSocket() {
    QString shared;
    // Looks for a server with both as members, since the seeded ids are not written into the test.
    // If there are several, the last one found is used.
    for (const QString& id : backend->store().serverIdsOf(alice().id))
      if (backend->store().serverIdsOf(bob().id).contains(id)) shared = id;
    QVERIFY(!shared.isEmpty());
    const QString hqTopic = "server:" + shared;
    auto watcher = connectPeer(login(bob()).body.value("access_token").toString());
    watcher->send(join("1", hqTopic));
    QTRY_COMPARE(watcher->of(hqTopic, "phx_reply").size(), 1);

    const QString token = login(alice()).body.value("access_token").toString();
    auto first = connectPeer(token);
    QTRY_COMPARE(watcher->of(hqTopic, "presence_update").size(), 1);
    QCOMPARE(watcher->of(hqTopic, "presence_update").first()[4].toObject(),
             (QJsonObject{{"user_id", alice().id}, {"status", 1}}));

    auto second = connectPeer(token);
    second->socket.close();
    // Down to the watcher and the first socket. Waiting here makes sure that the backend has
    // noticed the second one closing while the first was still open.
    QTRY_COMPARE(backend->socketCount(), 2);
    first->socket.close();
    // Exactly two updates in all: had opening or closing the second socket been announced, there
    // would be more.
    QTRY_COMPARE(watcher->of(hqTopic, "presence_update").size(), 2);
    QCOMPARE(watcher->of(hqTopic, "presence_update").last()[4].toObject(),
             (QJsonObject{{"user_id", alice().id}, {"status", 0}}));
    QCOMPARE(backend->socketCount(), 1);
  }

  void socketWithoutValidTokenIsRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("unknown") << "unknown";
    QTest::newRow("expired") << "expired";
  }

  void socketWithoutValidTokenIsRefused() {
    QFETCH(QString, kind);
    QString token = login(alice()).body.value("access_token").toString();
    if (kind == "unknown") token = "not-a-token";
    // The token was valid when it was handed out and is expired before the socket opens, so this
    // row differs from the made-up token in its history only.
    if (kind == "expired") backend->expireAccessTokens();
    QUrl url = backend->websocketUrl();
    if (kind != "missing") url.setQuery("token=" + token + "&vsn=2.0.0");
    // A bare socket with its own spies is used because connectPeer() would wait for a connection
    // that is not meant to come.
    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy closed(&socket, &QWebSocket::disconnected);
    socket.open(url);
    // Refused at the handshake: the socket never counts as connected.
    QVERIFY(closed.wait(5000));
    QCOMPARE(connected.count(), 0);
    QCOMPARE(backend->socketCount(), 0);
  }

  void injectedFailureHitsOnlyMatchingRequests_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("pathContains");
    QTest::addColumn<bool>("hitsMe");
    QTest::addColumn<bool>("hitsStatus");
    QTest::newRow("any request") << "" << "" << true << true;
    QTest::newRow("by path") << "" << "/users/me" << true << false;
    QTest::newRow("by method") << "POST" << "" << false << false;
  }

  void injectedFailureHitsOnlyMatchingRequests() {
    QFETCH(QString, method);
    QFETCH(QString, pathContains);
    QFETCH(bool, hitsMe);
    QFETCH(bool, hitsStatus);
    // Signing in comes before the injection. A failure for any request, or for any POST, would
    // otherwise hit the sign-in and use up one of its two counts.
    const QString token = login(alice()).body.value("access_token").toString();
    Injection injection;
    injection.method = method;
    injection.pathContains = pathContains;
    injection.count = 2;
    injection.status = 503;
    injection.body = R"({"error":"Down for maintenance"})";
    backend->inject(injection);

    const int meStatus = hitsMe ? 503 : 200;
    const Answer first = api("GET", "/users/me", {}, token);
    QCOMPARE(first.status, meStatus);
    if (hitsMe) QCOMPARE(first.body.value("error").toString(), QStringLiteral("Down for maintenance"));
    QCOMPARE(api("GET", "/status").status, hitsStatus ? 503 : 200);
    // Two uses in all: whatever the injection did not take here passes through later.
    const int used = int(hitsMe) + int(hitsStatus);
    // For any request, both uses are spent on the first two calls, so this one gets 200. By path,
    // /status passed and one use is left, so this one gets 503 and the next 200. By method, only
    // POST would match, so the GET requests all pass.
    QCOMPARE(api("GET", "/users/me", {}, token).status, hitsMe && used < 2 ? 503 : 200);
    QCOMPARE(api("GET", "/users/me", {}, token).status, 200);
    // Index 0 is the sign-in and index 1 the first /users/me. The log notes the status that was
    // actually sent, the injected one included.
    QCOMPARE(backend->requests().at(1).status, meStatus);
  }

  void injectedDelayKeepsTheServerResponsive() {
    const QString token = login(alice()).body.value("access_token").toString();
    Injection slow;
    slow.pathContains = "/auth/refresh";
    slow.status = 0;  // the real answer, only late
    slow.delayMs = 1500;
    backend->inject(slow);
    const QString refresh = login(alice()).body.value("refresh_token").toString();

    QNetworkRequest request(QUrl(backend->apiBase().toString() + "/auth/refresh"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Posted directly, because call() would not return before the delayed answer and nothing could
    // be tried in the meantime.
    QNetworkReply* delayed = nam.post(request, QJsonDocument(QJsonObject{{"refresh_token", refresh}}).toJson());
    // The request is in the log as soon as it arrives, before it is answered. Only from then on
    // does the next call show that the server serves others during the delay.
    QTRY_COMPARE(backend->count("POST", "/auth/refresh"), 1);
    QCOMPARE(api("GET", "/users/me", {}, token).status, 200);
    QVERIFY(!delayed->isFinished());
    // The log runs in order of arrival: the refresh was noted first, and the request that overtook
    // it in being answered is last.
    QCOMPARE(backend->requests().last().path, QStringLiteral("/users/me"));
    QTRY_VERIFY_WITH_TIMEOUT(delayed->isFinished(), 10000);
    QCOMPARE(delayed->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(QJsonDocument::fromJson(delayed->readAll()).object().contains("access_token"));
    delete delayed;
  }

  void injectedDropClosesTheConnection() {
    Injection drop;
    drop.pathContains = "/status";
    drop.dropConnection = true;
    drop.count = 10;  // the network stack repeats a request whose connection closed unanswered
    backend->inject(drop);
    const Answer answer = api("GET", "/status");
    QCOMPARE(answer.error, QNetworkReply::RemoteHostClosedError);
    QVERIFY(backend->count("GET", "/status") >= 1);
    // A request that was dropped is still recorded, with status 0 because no answer was sent.
    QCOMPARE(backend->requests().first().status, 0);
    // The network manager may have used only a few of the ten drops, so the rest have to be
    // cleared before a normal answer can be expected.
    backend->clearInjections();
    QCOMPARE(api("GET", "/status").status, 200);
  }

  // An upload takes three steps: a signed-in client asks for a pair of addresses, sends the bytes
  // to the first and reads them back from the second. Only the first step needs a token. The test
  // then covers a second use, an empty file and an expired address.
  void presignedUploadRoundTrip() {
    QCOMPARE(api("POST", "/uploads/presign", {{"filename", "a.txt"}, {"content_type", "text/plain"}}).status, 401);
    const QString token = login(alice()).body.value("access_token").toString();
    const Answer presign =
        api("POST", "/uploads/presign", {{"filename", "notes 1.txt"}, {"content_type", "text/plain"}}, token);
    QCOMPARE(presign.status, 200);
    const QUrl uploadUrl(presign.body.value("upload_url").toString());
    const QUrl publicUrl(presign.body.value("public_url").toString());
    QCOMPARE(uploadUrl.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(uploadUrl.port(), int(backend->port()));
    QCOMPARE(call("GET", publicUrl, {}, {}, {}).status, 404);  // nothing stored yet

    // Sent without a bearer token: the address itself is the permission. The header check below
    // confirms that no authorization went along.
    QCOMPARE(call("PUT", uploadUrl, "hello bytes", {}, "text/plain").status, 200);
    QCOMPARE(backend->lastUploadContentType, QStringLiteral("text/plain"));
    QCOMPARE(backend->lastUploadBody, QByteArray("hello bytes"));
    // "hello bytes" is eleven bytes long.
    QCOMPARE(backend->lastUploadHeaders.value("content-length"), QByteArray("11"));
    QVERIFY(!backend->lastUploadHeaders.contains("authorization"));

    const Answer served = call("GET", publicUrl, {}, {}, {});
    QCOMPARE(served.status, 200);
    QCOMPARE(served.raw, QByteArray("hello bytes"));
    QCOMPARE(served.contentType, QByteArray("text/plain"));
    QCOMPARE(call("PUT", uploadUrl, "again", {}, "text/plain").status, 403);  // one time only

    const Answer empty = api("POST", "/uploads/presign", {{"filename", "e"}, {"content_type", "application/octet-stream"}}, token);
    QCOMPARE(call("PUT", QUrl(empty.body.value("upload_url").toString()), {}, {}, "application/octet-stream").status, 200);
    // An upload of no bytes has to be accepted and to declare its length as 0, rather than leave
    // the length out.
    QCOMPARE(backend->lastUploadHeaders.value("content-length"), QByteArray("0"));

    DevBackendOptions options;
    options.uploadUrlTtlMs = 1;
    auto quick = startBackend(options);
    const QString quickToken =
        api("POST", "/auth/login", {{"email", alice().email}, {"password", alice().password}}, {}, quick.get())
            .body.value("access_token")
            .toString();
    const Answer stale =
        api("POST", "/uploads/presign", {{"filename", "x"}, {"content_type", "application/octet-stream"}}, quickToken, quick.get());
    QTest::qWait(20); // past the link's life of a millisecond
    const Answer refused = call("PUT", QUrl(stale.body.value("upload_url").toString()), "x", {}, "application/octet-stream");
    QCOMPARE(refused.status, 403);
    QVERIFY(!refused.body.value("error").toString().isEmpty());
  }

  void statusReportAndDemoData() {
    const Answer status = api("GET", "/status");
    QCOMPARE(status.status, 200);
    QCOMPARE(status.body.value("status").toString(), QStringLiteral("ok"));
    QVERIFY(status.body.value("version").isString());
    QVERIFY(status.body.value("uptime_seconds").isDouble());
    QCOMPARE(status.body.value("users").toObject().value("total").toInt(), int(backend->store().users.size()));
    QVERIFY(status.body.value("users").toObject().value("total").toInt() >= 4);
    QStringList componentStates;
    for (const QJsonValue& c : status.body.value("components").toArray()) {
      for (const char* key : {"key", "label", "status", "latency_ms", "detail"})
        QVERIFY2(c.toObject().contains(QLatin1String(key)), key);
      componentStates << c.toObject().value("status").toString();
    }
    QVERIFY(componentStates.contains("ok") && componentStates.contains("unconfigured"));

    Store& store = backend->store();
    QSet<QString> types;
    for (const QJsonObject& channel : store.channels) types.insert(channel.value("type").toString());
    QCOMPARE(types, (QSet<QString>{"text", "voice", "announcement", "forum", "game", "dm", "groupDm"}));

    int replies = 0, reacted = 0, withAttachments = 0;
    QString imageUrl;
    for (auto it = store.messages.cbegin(); it != store.messages.cend(); ++it) {
      // Messages are read as Bob sees them, because the "reacted" mark depends on who is looking.
      // The count of reactions further down is therefore the count of Bob's own.
      const QJsonObject message = store.messageFor(it.key(), bob().id);
      for (const char* key : {"id", "channel_id", "author_id", "content", "type", "created_at", "author_username"})
        QVERIFY2(message.contains(QLatin1String(key)), key);
      QVERIFY(store.channels.contains(message.value("channel_id").toString()));
      // A reply carries the message it answers as an object next to that message's id, and the two
      // have to agree. Other messages have no object there and are passed over.
      if (message.value("reply_to").isObject()) {
        ++replies;
        QCOMPARE(message.value("reply_to").toObject().value("id"), message.value("reply_to_id"));
      }
      for (const QJsonValue& r : message.value("reactions").toArray())
        if (r.toObject().value("reacted").toBool()) ++reacted;
      for (const QJsonValue& attachment : message.value("attachments").toArray()) {
        ++withAttachments;
        // A numeric width marks an attachment as a picture. The address of the last one found is
        // fetched below to prove that seeded pictures can be loaded.
        if (attachment.toObject().value("width").isDouble()) imageUrl = attachment.toObject().value("url").toString();
      }
    }
    QVERIFY(store.messages.size() >= 24);
    QVERIFY(replies >= 5 && reacted >= 3 && withAttachments >= 3);

    const Answer image = call("GET", QUrl(imageUrl), {}, {}, {});
    QCOMPARE(image.status, 200);
    QCOMPARE(image.contentType, QByteArray("image/png"));
    // The four bytes with which a PNG file starts. The hex escape ends before the P, because P is
    // not a hexadecimal digit.
    QVERIFY(image.raw.startsWith("\x89PNG"));

    const QString hq = store.serverIdsOf(alice().id).first();
    // Categories and channels refer back to what contains them, so the nested listing is checked
    // against the ids written in its own entries.
    for (const QJsonValue& category : store.categoriesOf(hq)) {
      QCOMPARE(category.toObject().value("server_id").toString(), hq);
      for (const QJsonValue& channel : category.toObject().value("channels").toArray())
        QCOMPARE(channel.toObject().value("category_id"), category.toObject().value("id"));
    }
    QCOMPARE(store.serverFor(hq, alice().id).value("is_member").toBool(), true);
  }

  void testControlsOverHttp() {
    // Started with default options, unlike the backend from init(), to show that the control paths
    // do not exist unless asked for.
    auto plain = startBackend();
    QUrl controls = plain->baseUrl();
    controls.setPath("/__test/expire-tokens");
    QCOMPARE(call("POST", controls).status, 404);  // off by default

    DevBackendOptions options;
    options.testControls = true;
    auto controlled = startBackend(options);
    auto at = [&](const QString& path) {
      QUrl url = controlled->baseUrl();
      url.setPath(path);
      return url;
    };
    const QString token =
        api("POST", "/auth/login", {{"email", alice().email}, {"password", alice().password}}, {}, controlled.get())
            .body.value("access_token")
            .toString();
    QCOMPARE(call("POST", at("/__test/expire-tokens")).status, 200);
    QCOMPARE(api("GET", "/users/me", {}, token, controlled.get()).status, 401);

    const QJsonObject injection{{"pathContains", "/status"}, {"status", 418}, {"body", QJsonObject{{"error", "tea"}}}};
    QCOMPARE(call("POST", at("/__test/inject"), QJsonDocument(injection).toJson()).status, 200);
    const Answer injected = api("GET", "/status", {}, {}, controlled.get());
    QCOMPARE(injected.status, 418);
    QCOMPARE(injected.body.value("error").toString(), QStringLiteral("tea"));

    const QJsonArray recorded = call("GET", at("/__test/requests")).body.value("requests").toArray();
    // The three are the sign-in, /users/me and /status. The calls to expire tokens, to inject and
    // to read this list went to control paths and are left out.
    QCOMPARE(recorded.size(), 3);  // control paths themselves are not recorded
    QCOMPARE(recorded.last().toObject().value("path").toString(), QStringLiteral("/status"));
    QCOMPARE(recorded.last().toObject().value("status").toInt(), 418);
  }

  // A new password signs out whoever else is signed in as that user, sockets included; the
  // session that changed it goes on with a new pair and keeps its socket.
  void passwordChangeEndsEveryOtherSession() {
    // Two sign-ins of one account stand for two devices. The first changes the password, and the
    // second has to lose its tokens and its socket.
    const Answer here = login(alice());
    const Answer elsewhere = login(alice());
    const QString hereToken = here.body.value("access_token").toString();
    const QString elsewhereToken = elsewhere.body.value("access_token").toString();
    const QString topic = "user:" + alice().id;
    auto hereSocket = joinedPeer(hereToken, topic);
    auto elsewhereSocket = joinedPeer(elsewhereToken, topic);
    QSignalSpy elsewhereClosed(&elsewhereSocket->socket, &QWebSocket::disconnected);

    const Answer changed = changeAlicesPassword(hereToken);
    QCOMPARE(changed.status, 200);
    QCOMPARE(api("GET", "/users/me", {}, changed.body.value("access_token").toString()).status, 200);
    // The pair that the changing session had before is spent as well: it goes on with the tokens
    // from the answer, while its open socket, let in by the old token, stays connected.
    QCOMPARE(api("GET", "/users/me", {}, hereToken).status, 401);
    QCOMPARE(api("POST", "/auth/refresh", {{"refresh_token", here.body.value("refresh_token")}}).status, 401);
    QCOMPARE(api("POST", "/auth/refresh", {{"refresh_token", changed.body.value("refresh_token")}}).status, 200);

    QCOMPARE(api("GET", "/users/me", {}, elsewhereToken).status, 401);
    QCOMPARE(api("POST", "/auth/refresh", {{"refresh_token", elsewhere.body.value("refresh_token")}}).status, 401);
    QTRY_COMPARE(elsewhereClosed.size(), 1);
    // The backend closes the socket with a code of its own choosing, so the client can tell this
    // ending from a network failure.
    QCOMPARE(elsewhereSocket->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    backend->publish(topic, "mention", {});
    QTRY_COMPARE(hereSocket->of(topic, "mention").size(), 1);
    QVERIFY(elsewhereSocket->of(topic, "mention").isEmpty());
    QCOMPARE(api("POST", "/auth/login", {{"email", alice().email}, {"password", "a-new-secret"}}).status, 200);
  }

  // A sign-out ends that session's sockets, which were let in by a token of it; the
  // account's other sessions keep theirs.
  void signOutClosesThatSessionsSockets() {
    const QString leaving = login(alice()).body.value("access_token").toString();
    const QString staying = login(alice()).body.value("access_token").toString();
    const QString topic = "user:" + alice().id;
    auto gone = joinedPeer(leaving, topic);
    auto kept = joinedPeer(staying, topic);
    QSignalSpy closed(&gone->socket, &QWebSocket::disconnected);

    QCOMPARE(api("POST", "/auth/logout", {}, leaving).status, 200);
    QTRY_COMPARE(closed.size(), 1);
    backend->publish(topic, "mention", {});
    // The event reaching the other session proves that it was published. Only then does its
    // absence at the closed socket count.
    QTRY_COMPARE(kept->of(topic, "mention").size(), 1);
    QVERIFY(gone->of(topic, "mention").isEmpty());
    QTRY_COMPARE(backend->socketCount(), 1);
  }

  void failedSignInsAreHeldBack_data() {
    QTest::addColumn<bool>("oneAccount");
    QTest::addColumn<QString>("spelling");  // of the address the right password comes with
    QTest::newRow("guesses at one account") << true << "alice@ostrim.dev";
    QTest::newRow("... then its address in capitals") << true << "ALICE@Ostrim.Dev";
    // U+017F is the long s, which turns into an ordinary s under case folding. If failures were
    // counted by the address as typed, this spelling would start a new count for the same account.
    QTest::newRow("... then with a long s, which folds to s") << true << QStringLiteral("alice@o\u017Ftrim.dev");
    QTest::newRow("guesses from one address at many") << false << "alice@ostrim.dev";
  }

  void failedSignInsAreHeldBack() {
    QFETCH(bool, oneAccount);
    QFETCH(QString, spelling);
    // The rows spell the address out, so this guards them: if the demo address changed, the
    // variants would no longer mean Alice's account and the test would check nothing.
    QCOMPARE(alice().email, QStringLiteral("alice@ostrim.dev"));
    DevBackendOptions options;
    options.signInWindowMs = 1500;
    options.signInFailuresPerAccount = 3;
    options.signInFailuresPerAddress = 6;
    auto guarded = startBackend(options);
    auto signIn = [&](const QString& email, const QString& password) {
      return api("POST", "/auth/login", {{"email", email}, {"password", password}}, {}, guarded.get());
    };
    const int limit = oneAccount ? options.signInFailuresPerAccount : options.signInFailuresPerAddress;
    // Every wrong guess up to the limit still gets 401, and the one after it is held back. With
    // one account that is three guesses. With many, each goes to a different unknown address, six
    // in all, so no single account reaches its own limit.
    for (int i = 0; i < limit; ++i)
      QCOMPARE(signIn(oneAccount ? alice().email : QStringLiteral("nobody%1@ostrim.dev").arg(i), "a-wrong-guess").status,
               401);

    // Now even the right password waits, told so in the server's own words, with when to
    // come back, however the address is spelt that finds the same account.
    const Answer held = signIn(spelling, alice().password);
    QCOMPARE(held.status, 429);
    QVERIFY2(held.body.value("error").toString().startsWith("Too many failed sign-in attempts. Try again in "),
             qPrintable(held.body.value("error").toString()));
    const int retryAfter = held.headers.value("retry-after").toInt();
    // The window is 1.5 seconds and the header gives whole seconds, so 1 and 2 are the possible
    // values, depending on how much of the window has passed.
    QVERIFY(retryAfter >= 1 && retryAfter <= 2);
    QVERIFY(!held.body.contains("access_token"));
    // Held back: one account, not everyone behind the same address.
    if (oneAccount) QCOMPARE(signIn(bob().email, bob().password).status, 200);
    // Once the failures have left the window the right password signs in again.
    QTRY_COMPARE_WITH_TIMEOUT(signIn(spelling, alice().password).status, 200, 10000);
  }

  void wrongCurrentPasswordsAreHeldBack_data() {
    QTest::addColumn<QString>("guessedAt");  // where the wrong passwords went
    QTest::addColumn<QString>("route");      // what the right one comes to
    QTest::newRow("password change") << "/users/me/password" << "/users/me/password";
    QTest::newRow("e-mail change") << "/users/me/email" << "/users/me/email";
    QTest::newRow("sign-in guesses hold the password change") << "/auth/login" << "/users/me/password";
    QTest::newRow("password change guesses hold the sign-in") << "/users/me/password" << "/auth/login";
  }

  // Whoever holds a signed-in token guesses the current password no faster than a sign-in
  // would: the same failures count for the account, whichever way they came.
  void wrongCurrentPasswordsAreHeldBack() {
    QFETCH(QString, guessedAt);
    QFETCH(QString, route);
    DevBackendOptions options;
    options.signInWindowMs = 1500;
    options.signInFailuresPerAccount = 3;
    options.signInFailuresPerAddress = 6;
    auto guarded = startBackend(options);
    const QString token =
        api("POST", "/auth/login", {{"email", alice().email}, {"password", alice().password}}, {}, guarded.get())
            .body.value("access_token")
            .toString();
    const auto attempt = [&](const QString& path, const QString& password) {
      // The e-mail change is the one route of the three that takes PATCH.
      const QByteArray method = path == u"/users/me/email" ? "PATCH" : "POST";
      const QJsonObject body = path == u"/auth/login" ? QJsonObject{{"email", alice().email}, {"password", password}}
                               : path == u"/users/me/email"
                                   ? QJsonObject{{"current_password", password}, {"email", "alice@example.org"}}
                                   : QJsonObject{{"current_password", password}, {"password", "a-new-secret"},
                                                 {"password_confirmation", "a-new-secret"}};
      // The sign-in is sent without a token, as from someone not signed in. The other two routes
      // need the token of the session that is guessing.
      return api(method, path, body, path == u"/auth/login" ? QString() : token, guarded.get());
    };
    // A wrong password fails the sign-in with 401. On the other routes the caller is signed in and
    // the password is a field of the form, hence 422.
    const int refusal = guessedAt == u"/auth/login" ? 401 : 422;
    for (int i = 0; i < options.signInFailuresPerAccount; ++i)
      QCOMPARE(attempt(guessedAt, "a-wrong-guess").status, refusal);

    const Answer held = attempt(route, alice().password);
    QCOMPARE(held.status, 429);
    QVERIFY2(held.body.value("error").toString().startsWith("Too many failed"), qPrintable(held.body.value("error").toString()));
    const int retryAfter = held.headers.value("retry-after").toInt();
    QVERIFY(retryAfter >= 1 && retryAfter <= 2);
    QVERIFY(!held.body.contains("access_token"));
    // Nothing changed meanwhile, and the right password goes through once the window has passed.
    QCOMPARE(api("GET", "/users/me", {}, token, guarded.get()).body.value("email").toString(), alice().email);
    // (Tried until it goes through once: a password change spends the token it came with.)
    bool through = false;
    QTRY_VERIFY_WITH_TIMEOUT(through = through || attempt(route, alice().password).status == 200, 10000);
  }

  void oversizedRequestsAreRefusedAtTheirHeaders_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status");
    // Ends after a complete header line but without the empty line that closes the headers, so
    // each row can add its own header and decide whether the headers end.
    const QByteArray login = "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    QTest::newRow("100 MB for the REST API") << login + "Content-Length: 100000000\r\n\r\n" << 413;
    // 2 MiB is 2 * 1024 * 1024 = 2097152 bytes, and the row declares one more.
    QTest::newRow("a byte over 2 MiB") << login + "Content-Length: 2097153\r\n\r\n" << 413;
    // 25 MiB is 25 * 1024 * 1024 = 26214400 bytes, and one more is declared. Uploads have a higher
    // limit than the REST API, so the path has to be known before the length is judged.
    QTest::newRow("a byte over 25 MiB for an upload")
        << QByteArray("PUT /storage/upload/any HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 26214401\r\n\r\n") << 413;
    QTest::newRow("a body of no declared length") << login + "Transfer-Encoding: chunked\r\n\r\n" << 411;
    // About 70 KiB of header with no empty line after it. The server has to give up on its own,
    // since the end it would wait for does not come.
    QTest::newRow("headers without end") << login + "X-Filler: " + QByteArray(70 * 1024, 'a') << 431;
  }

  // The answer comes from the headers alone, before a byte of the body was sent: nothing of
  // it was waited for, let alone kept.
  void oversizedRequestsAreRefusedAtTheirHeaders() {
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    // A plain TCP socket, because the network manager would send the body along. Here the headers
    // go out alone and the socket then stays silent.
    QTcpSocket socket;
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, backend->port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(head);
    // The end of the answer's headers followed by the opening brace shows that the JSON body has
    // begun to arrive, not just the status line.
    QTRY_VERIFY_WITH_TIMEOUT(received.contains("\r\n\r\n{"), 5000);
    QVERIFY2(received.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), received.left(40).constData());
    const QJsonObject body = QJsonDocument::fromJson(received.mid(received.indexOf("\r\n\r\n") + 4)).object();
    QVERIFY(!body.value("error").toString().isEmpty());
    QCOMPARE(api("GET", "/status").status, 200);
    // An empty method counts requests of any method. A request refused at its headers is not
    // handed on and leaves no entry in the log.
    QCOMPARE(backend->count({}, "/auth/login"), 0);
  }

  void bodyLimitHoldsAfterAnUpgradeThatDidNotHappen_data() {
    QTest::addColumn<QByteArray>("first");
    // The rest of a handshake with the closing empty line. The rows put different beginnings
    // before it, so each is a complete request that does not become a websocket.
    const QByteArray end = "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    QTest::newRow("an Upgrade header without Connection: Upgrade")
        << "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n" + end;
    QTest::newRow("... on the socket's own path")
        << "GET /socket/websocket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n" + end;
    QTest::newRow("a full handshake the gate refuses")
        << "GET /socket/websocket?token=nope HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
           "Connection: Upgrade\r\n" + end;
  }

  // A request that only looks like the start of a websocket leaves the connection to HTTP,
  // and so to the body limit: what comes next on it is refused at its headers, or not read.
  void bodyLimitHoldsAfterAnUpgradeThatDidNotHappen() {
    // Sends two requests over one connection: first something like a handshake, then a POST that
    // declares a huge body. The first answer is removed from what was received, so that the checks
    // at the end see the second one alone.
    QFETCH(QByteArray, first);
    QTcpSocket socket;
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, backend->port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(first);
    // Whatever the first request is answered with, once it is answered in full.
    QTRY_VERIFY_WITH_TIMEOUT(received.contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState, 5000);
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd >= 0) {
      const QByteArray length = [&] {
        for (const QByteArray& line : received.left(headEnd).split('\n'))
          if (line.toLower().startsWith("content-length:")) return line.mid(15).trimmed();
        return QByteArray("0");
      }();
      // The whole first answer has to be in before it is cut away. Otherwise the rest of its body
      // would arrive later and be taken for the beginning of the second answer.
      QTRY_VERIFY_WITH_TIMEOUT(received.size() >= headEnd + 4 + length.toInt(), 5000);
      received.remove(0, headEnd + 4 + length.toInt());
    }
    // The start of a valid registration whose last string is left open. If the server acted on
    // what it had, an account with this address could come of it, and the store is searched for
    // one at the end.
    const QByteArray account = "{\"email\":\"big@example.org\",\"username\":\"big_one\",\"password\":\"long-enough-9\",\"pad\":\"";
    socket.write("POST /api/auth/register HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: " + QByteArray::number(50'000'000) + "\r\n\r\n" + account);
    // Refused at its headers, before the 50 MB would have been sent: waiting for them is the fault.
    QTRY_VERIFY_WITH_TIMEOUT(received.contains("\r\n\r\n{") || socket.state() != QAbstractSocket::ConnectedState, 5000);
    // A server that closed the connection without reading on also passes. Silence on an open
    // connection, or an answer other than 413, does not.
    if (socket.state() == QAbstractSocket::ConnectedState || !received.isEmpty())
      QVERIFY2(received.startsWith("HTTP/1.1 413 "), received.left(60).constData());
    QCOMPARE(backend->count({}, "/auth/register"), 0);
    QVERIFY(backend->store().userIdByEmail("big@example.org").isEmpty());
  }

  // What a client sends in full, as QNetworkAccessManager does, it hears refused.
  void oversizedBodiesReachTheClientAs413() {
    DevBackendOptions options;
    // A limit of 1 MiB lets the test send a body over the limit in full without moving 25 MiB.
    options.maxUploadBytes = 1024 * 1024;
    auto capped = startBackend(options);
    const QString token =
        api("POST", "/auth/login", {{"email", alice().email}, {"password", alice().password}}, {}, capped.get())
            .body.value("access_token")
            .toString();
    const QUrl upload(api("POST", "/uploads/presign", {{"filename", "big.bin"}, {"content_type", "application/zip"}},
                          token, capped.get())
                          .body.value("upload_url")
                          .toString());
    // One byte above the limit, while the upload after it is exactly at the limit and goes to the
    // same address. A refused attempt must not count as the single use.
    const Answer refused = call("PUT", upload, QByteArray(int(options.maxUploadBytes) + 1, 'x'), {}, "application/zip");
    QCOMPARE(refused.status, 413);
    QVERIFY(!refused.body.value("error").toString().isEmpty());
    // The address is not spent: a file of the largest size still goes up through it.
    QCOMPARE(call("PUT", upload, QByteArray(int(options.maxUploadBytes), 'y'), {}, "application/zip").status, 200);

    QUrl status = capped->apiBase();
    status.setPath(status.path() + "/auth/login");
    // The value alone is as long as the limit for bodies, so the braces, the key and the quotes
    // around it push the whole over.
    const QByteArray padded = "{\"email\":\"" + QByteArray(int(options.maxBodyBytes), 'a') + "\"}";
    QCOMPARE(call("POST", status, padded).status, 413);
  }

  // The run command keeps no log at all; with test controls the log keeps what tests read
  // of a request, with every password and token in it replaced by a digest.
  void requestLogOnlyWithTestControlsAndWithoutSecrets() {
    // Default options, so no test controls. The same kinds of request are made here as are logged
    // elsewhere, to show that each of the three records stays empty.
    auto quiet = startBackend();
    const Answer quietLogin =
        api("POST", "/auth/login", {{"email", alice().email}, {"password", alice().password}}, {}, quiet.get());
    QCOMPARE(quietLogin.status, 200);
    // Built by hand because connectPeer() uses the test's own backend. The wait for the connection
    // therefore follows here.
    Peer quietPeer(socketUrl(quietLogin.body.value("access_token").toString(), quiet.get()));
    QTRY_COMPARE(quietPeer.socket.state(), QAbstractSocket::ConnectedState);
    quietPeer.send(join("1", "user:" + alice().id));
    // The reply to the join shows that the backend has received the frame, so an empty frame log
    // below means it was not kept, not that it has yet to come.
    QTRY_COMPARE(quietPeer.frames.size(), 1);
    const QString quietToken = quietLogin.body.value("access_token").toString();
    const QUrl quietUpload(
        api("POST", "/uploads/presign", {{"filename", "a.txt"}, {"content_type", "text/plain"}}, quietToken, quiet.get())
            .body.value("upload_url")
            .toString());
    QCOMPARE(call("PUT", quietUpload, "words", {}, "text/plain").status, 200);
    QVERIFY(quiet->requests().isEmpty());
    QVERIFY(quiet->receivedFrames().isEmpty());
    QVERIFY(quiet->lastUploadBody.isEmpty());

    const Answer signIn = login(alice());
    const QString access = signIn.body.value("access_token").toString();
    const QString refresh = signIn.body.value("refresh_token").toString();
    const Answer renewed = api("POST", "/auth/refresh", {{"refresh_token", refresh}});
    const QString hq = demoId("server:hq");
    // The access token from the sign-in is used again after the renewal and still works: renewing
    // spends the refresh token, not the access token that came with it.
    const Answer webhook =
        api("POST", "/servers/" + hq + "/webhooks", {{"name", "CI"}, {"channel_id", demoId("channel:general")}}, access);
    QCOMPARE(webhook.status, 201);
    const QUrl hookUrl(webhook.body.value("webhook").toObject().value("url").toString());
    QCOMPARE(call("POST", hookUrl, QJsonDocument(QJsonObject{{"content", "built"}}).toJson()).status, 204);
    const Answer changed = changeAlicesPassword(access);
    QCOMPARE(changed.status, 200);

    // Everything recorded of the requests is joined into one text: method, path, query,
    // authorization, headers and body. A secret left in any of these places is then found by one
    // search.
    QByteArray log;
    for (const RecordedRequest& r : backend->requests()) {
      log += r.method.toUtf8() + ' ' + r.path.toUtf8() + '?' + r.query.toString().toUtf8() + ' ' + r.authorization + ' ';
      for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it) log += it.key() + ": " + it.value() + '\n';
      log += QJsonDocument(r.body.toObject()).toJson() + '\n';
    }
    // The values that went in or came out of the requests above, among them the webhook's token,
    // which reaches the server as part of the hook's address and not in a header.
    const QStringList secrets{alice().password,
                              "a-new-secret",
                              access,
                              refresh,
                              renewed.body.value("refresh_token").toString(),
                              webhook.body.value("webhook").toObject().value("token").toString(),
                              changed.body.value("access_token").toString()};
    for (const QString& secret : secrets) QVERIFY2(!log.contains(secret.toUtf8()), qPrintable(secret));
    // What a test compares stays comparable.
    const RecordedRequest first = backend->requests().first();
    QCOMPARE(first.path, QStringLiteral("/auth/login"));
    QCOMPARE(first.body.toObject().value("email").toString(), alice().email);
    QCOMPARE(first.body.toObject().value("password").toString(), backend->logged(alice().password));
    // Different secrets have to give different digests, or a comparison of logged values would
    // hold for a wrong password too.
    QVERIFY(backend->logged(alice().password) != backend->logged("a-new-secret"));
    // Index 2 is the creation of the webhook, after the sign-in at 0 and the renewal at 1, and the
    // first of them to carry the access token.
    QCOMPARE(backend->requests().at(2).authorization, "Bearer " + backend->logged(access).toLatin1());
  }

  void realtimeMessagesAreCapped() {
    auto peer = connectPeer(login(alice()).body.value("access_token").toString());
    QSignalSpy closed(&peer->socket, &QWebSocket::disconnected);
    // The frame is well formed, and only its padding of 70 KiB is too much. It has to be turned
    // away for its size, and the empty frame log shows that it was not taken in.
    peer->send({"1", "1", "channel:c1", "typing", QJsonObject{{"pad", QString(70 * 1024, 'x')}}});
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(peer->socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QVERIFY(backend->receivedFrames().isEmpty());
  }

  void uploadsServeInlineOnlyWhatAChatShows_data() {
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QByteArray>("disposition");
    QTest::newRow("a picture") << "image/png" << QByteArray("image/png") << QByteArray("inline");
    QTest::newRow("a video") << "video/mp4" << QByteArray("video/mp4") << QByteArray("inline");
    QTest::newRow("a sound") << "audio/ogg" << QByteArray("audio/ogg") << QByteArray("inline");
    QTest::newRow("plain text") << "text/plain; charset=utf-8" << QByteArray("text/plain; charset=utf-8")
                                << QByteArray("inline");
    // Served in the one form it is kept in.
    QTest::newRow("a picture in capitals") << "Image/PNG" << QByteArray("image/png") << QByteArray("inline");
    QTest::newRow("plain text, its charset quoted and spaced")
        << "TEXT/Plain ;CharSet=\"UTF-8\"" << QByteArray("text/plain; charset=utf-8") << QByteArray("inline");
    QTest::newRow("a video with its codecs")
        << "video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"" << QByteArray("video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"")
        << QByteArray("inline");
    // The exact name for those who read it, a plain one for those who do not.
    const QByteArray download = "attachment; filename=\"say _hi_.bin\"; filename*=UTF-8''say%20%22hi%22.bin";
    QTest::newRow("a page") << "text/html" << QByteArray("application/octet-stream") << download;
    QTest::newRow("a page in capitals") << "TEXT/HTML" << QByteArray("application/octet-stream") << download;
    QTest::newRow("a picture that runs script") << "image/svg+xml" << QByteArray("application/octet-stream") << download;
    QTest::newRow("a script") << "application/javascript" << QByteArray("application/octet-stream") << download;
  }

  void uploadsServeInlineOnlyWhatAChatShows() {
    QFETCH(QString, declared);
    QFETCH(QByteArray, served);
    QFETCH(QByteArray, disposition);
    const QString token = login(alice()).body.value("access_token").toString();
    const Answer presign =
        api("POST", "/uploads/presign", {{"filename", "say \"hi\".bin"}, {"content_type", declared}}, token);
    QCOMPARE(presign.status, 200);
    // The same script text is uploaded in every row. The way it is served must follow from the
    // declared type alone, and the bytes have to come back unchanged.
    QCOMPARE(call("PUT", QUrl(presign.body.value("upload_url").toString()), "<script>alert(1)</script>", {},
                  declared.toUtf8())
                 .status,
             200);
    const Answer file = call("GET", QUrl(presign.body.value("public_url").toString()), {}, {}, {});
    QCOMPARE(file.status, 200);
    QCOMPARE(file.contentType, served);
    QCOMPARE(file.headers.value("content-disposition"), disposition);
    // Tells a browser to keep to the type it is given and not to guess one from the content, which
    // in these rows looks like a page.
    QCOMPARE(file.headers.value("x-content-type-options"), QByteArray("nosniff"));
    QCOMPARE(file.raw, QByteArray("<script>alert(1)</script>"));
  }

  // A declared type becomes a header of the file's answers: one that would break out of it
  // is refused at once.
  void uploadTypeIsAContentType() {
    const QString token = login(alice()).body.value("access_token").toString();
    // A line break that starts a second header, a type without a slash and a line break within the
    // parameters. Each is refused when the address is asked for, before any file exists.
    for (const QString& declared : {QStringLiteral("text/plain\r\nSet-Cookie: a=b"), QStringLiteral("plain"),
                                    QStringLiteral("text/plain;\nx")}) {
      const Answer presign = api("POST", "/uploads/presign", {{"filename", "a.txt"}, {"content_type", declared}}, token);
      QCOMPARE(presign.status, 422);
      QCOMPARE(presign.body.value("details").toObject().value("content_type").toArray().first().toString(),
               QStringLiteral("is invalid"));
    }
  }

  void uploadTypeIsOneKnownMediaType_data() {
    QTest::addColumn<QString>("declared");
    // A browser takes the last of several types, so a second one would be served instead.
    QTest::newRow("a page after a picture's parameter") << "image/png;a=b, text/html";
    QTest::newRow("a page after a picture") << "image/png, text/html";
    QTest::newRow("a parameter the type does not take") << "image/png; a=b";
    QTest::newRow("a charset on a picture") << "image/png; charset=utf-8";
    QTest::newRow("a parameter twice") << "text/plain; charset=utf-8; charset=latin1";
    QTest::newRow("an unfinished parameter") << "text/plain; charset";
    QTest::newRow("an unclosed quote") << "text/plain; charset=\"utf-8";
    QTest::newRow("a type nobody knows") << "image/x-ostrim-nothing";
    QTest::newRow("a wildcard") << "image/*";
  }

  // Only one media type this backend knows, with only parameters it takes, is kept: what
  // it would serve can be nothing else.
  void uploadTypeIsOneKnownMediaType() {
    QFETCH(QString, declared);
    const QString token = login(alice()).body.value("access_token").toString();
    const Answer presign = api("POST", "/uploads/presign", {{"filename", "a.png"}, {"content_type", declared}}, token);
    QCOMPARE(presign.status, 422);
    QCOMPARE(presign.body.value("details").toObject().value("content_type").toArray().first().toString(),
             QStringLiteral("is invalid"));
    // Without an upload address nothing can be stored under the refused type.
    QVERIFY(!presign.body.contains("upload_url"));
  }

  // Addresses handed to the browser or the game point at the backend itself, whatever host
  // a request named.
  void addressesAreTheBackendsOwn() {
    const QString token = login(alice()).body.value("access_token").toString();
    backend->module<SteamModule>().link(alice().id, "76561198000000001", "alice");
    // A Host header that does not match the address the request is sent to. An address built from
    // that header would contain this name, and the checks look for it.
    const QByteArray forged = "evil.example:81";
    const QString own = backend->baseUrl().toString();
    QUrl feed = backend->baseUrl();
    feed.setPath("/downloads/appcast.xml");
    const Answer appcast = call("GET", feed, {}, {}, {}, forged);
    QCOMPARE(appcast.status, 200);
    QVERIFY(appcast.raw.contains((own + "/downloads/Ostrim-Setup-").toUtf8()));
    QVERIFY(!appcast.raw.contains("evil.example"));

    // Does what api() does and adds the forged Host header, which api() has no parameter for.
    auto apiWithHost = [&](const QByteArray& method, const QString& path, const QJsonObject& body) {
      QUrl url = backend->apiBase();
      url.setPath(url.path() + path);
      return call(method, url, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(), token, "application/json",
                  forged);
    };
    for (const QString& path : {QStringLiteral("/github/auth-url"), QStringLiteral("/steam/auth-url")}) {
      const Answer signIn = apiWithHost("GET", path, {});
      QCOMPARE(signIn.status, 200);
      const QString url = signIn.body.value("url").toString();
      // The slash after the backend's address matters: without it, a port that merely begins with
      // the same digits would pass as well.
      QVERIFY2(url.startsWith(own + "/"), qPrintable(url));
    }
    const Answer tracking = apiWithHost("POST", "/steam/gsi/setup", {{"channel_id", demoId("channel:cs2")}});
    QCOMPARE(tracking.status, 200);
    QVERIFY(tracking.body.value("config").toString().contains(own + "/api/steam/gsi/ingest?token="));
    QVERIFY(!tracking.body.value("config").toString().contains("evil.example"));
  }

  // Every channel of every server is listed to its members, the one #announcements points
  // new members to among them.
  void everyChannelOfAServerIsListed() {
    const QString token = login(bob()).body.value("access_token").toString();
    const Store& store = backend->store();
    for (const QString& serverId : store.serverIdsOf(bob().id)) {
      QStringList listed;
      for (const QJsonObject& channel : listedChannels(serverId, token)) listed << channel.value("id").toString();
      QStringList held;
      // The expected list is taken straight from the store, not through the API, so a channel that
      // the listing leaves out shows up as a difference.
      for (auto it = store.channels.cbegin(); it != store.channels.cend(); ++it)
        if (it->value("server_id").toString() == serverId) held << it.key();
      // The listing is ordered by category and the store by its own keys, so both are sorted
      // before they are compared. A channel listed twice would still be noticed.
      listed.sort();
      held.sort();
      QCOMPARE(listed, held);
    }
    const QString readMe = demoId("channel:read-me");
    QVERIFY(store.channels.contains(readMe));
  }

  // One account of what a user has read: the count a channel list shows, the count asked for
  // after a reconnect and the acknowledgement all agree, for seeded counts as for new ones.
  void readingAChannelLeavesUnreadOnlyWhatIsNewer() {
    const QString token = login(alice()).body.value("access_token").toString();
    const QString hq = demoId("server:hq");
    const QString random = demoId("channel:random");
    auto listed = [&] {
      for (const QJsonObject& channel : listedChannels(hq, token))
        if (channel.value("id").toString() == random) return channel.value("unread_count").toInt(-1);
      return -1;
    };
    auto asked = [&] {
      // Built by hand for the sake of the query, which api() would escape as part of the path.
      QUrl url = backend->apiBase();
      url.setPath(url.path() + "/channels/unread");
      url.setQuery("channel_ids=" + random);
      return call("GET", url, {}, token).body.value("unread").toObject().value(random).toInt(-1);
    };
    auto newest = [&] {
      // The message list starts with the newest one, so its first entry is the id that
      // acknowledges the whole channel.
      return api("GET", "/channels/" + random + "/messages", {}, token).body.value("messages").toArray().first()
          .toObject().value("id").toString();
    };
    auto ack = [&](const QString& id) {
      return api("POST", "/channels/" + random + "/ack", {{"last_message_id", id}}, token).status;
    };
    QCOMPARE(listed(), 3);
    QCOMPARE(asked(), 3);

    QCOMPARE(ack(newest()), 204);
    QCOMPARE(listed(), 0);
    QCOMPARE(asked(), 0);

    const QString bobToken = login(bob()).body.value("access_token").toString();
    const QString first =
        api("POST", "/channels/" + random + "/messages", {{"content", "one"}}, bobToken).body.value("id").toString();
    QCOMPARE(api("POST", "/channels/" + random + "/messages", {{"content", "two"}}, bobToken).status, 201);
    QCOMPARE(api("POST", "/channels/" + random + "/messages", {{"content", "mine"}}, token).status, 201);
    // Three messages were posted, but the one Alice wrote herself is not unread for her, which
    // leaves Bob's two.
    QCOMPARE(listed(), 2);
    QCOMPARE(asked(), 2);
    // Acknowledging "one" covers everything up to it and leaves "two" as the single unread
    // message. Alice's own later message still does not count.
    QCOMPARE(ack(first), 204);
    QCOMPARE(listed(), 1);
    QCOMPARE(asked(), 1);
    // Opening the channel's topic reads nothing by itself: only an acknowledgement does.
    auto peer = connectPeer(token);
    peer->send(join("1", "channel:" + random));
    QTRY_COMPARE(peer->of("channel:" + random, "phx_reply").size(), 1);
    QCOMPARE(asked(), 1);
  }
};

// Sets up an application object without a GUI, which is enough for sockets, timers and the event
// loop, so the tests run without a display.
QTEST_GUILESS_MAIN(DevBackendTest)
#include "devbackend_test.moc"
