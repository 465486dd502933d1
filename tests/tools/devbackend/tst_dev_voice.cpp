// "/voice/token": who may ask, and a token the voice server accepts (its signature and grants).
// "/voice/webhook": only what the voice server signed ends someone's voice state.
// Against the local voice server: what ends a membership or a session ends the voice tokens
// it was given.

#include "tools/devbackend/demo_seed.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_voice.h"
#include "tools/devbackend/dev_voice_state.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace ostrim::dev;

namespace {

// The local voice server on loopback, on a port of its own choosing; it ends with the test.
class LocalVoiceServer {
 public:
  // Handed to the child process here and to VoiceModule::configure() by the tests. Both sides need
  // the same pair, or tokens signed by the backend would not be accepted by the voice server.
  const QString apiKey = QStringLiteral("test-key");
  const QString apiSecret = QStringLiteral("test-secret-") + QString::number(QRandomGenerator::global()->generate64());
  // Empty until start() has returned true, since the port is not known earlier.
  QString url;

  // Launches the server and waits until it prints its address, which goes into url. Returns false
  // when the output stops before that, either because the process ended or because 15 seconds
  // passed without anything new. The limit applies to each wait, not to the whole start.
  bool start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OSTRIM_VOICE_API_KEY", apiKey);
    env.insert("OSTRIM_VOICE_API_SECRET", apiSecret);
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(QStringLiteral(OSTRIM_SOURCE_DIR "/tools/voiceserver"));
    // Errors go straight to the test's own error output, so only standard output is searched for
    // the address.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, so the real one can only be learned from the
    // output. The last option ties the server's life to its standard input, which the destructor
    // closes.
    process_.start("node", {"server.js", "--host", "127.0.0.1", "--port", "0", "--exit-with-stdin"});
    static const QRegularExpression listening(QStringLiteral("listening on (ws://\\S+)"));
    QByteArray seen;
    while (process_.waitForReadyRead(15000)) {
      // Output can arrive in pieces, so it is gathered and the whole text is searched again after
      // each one.
      seen += process_.readAllStandardOutput();
      if (const auto match = listening.match(QString::fromUtf8(seen)); match.hasMatch()) {
        url = match.captured(1);
        return true;
      }
    }
    qWarning().noquote() << "the voice server did not start:" << seen;
    return false;
  }
  // Closing standard input asks the server to end by itself. If it is still there after 5 seconds
  // it is killed, and the second wait lets it finish before QProcess is destroyed.
  ~LocalVoiceServer() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }

 private:
  QProcess process_;
};

}  // namespace

// Each test talks to a DevBackend over HTTP as a client would, and reaches into its modules only
// to configure them, set up data or read the voice state. Tests that check whether tokens still
// open a room also run a LocalVoiceServer, because only the server that accepts a token can show
// that it stopped working.
class DevVoiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DevBackend> backend;
  // Shared by the tests, while init() replaces the backend before every one of them.
  QNetworkAccessManager nam;

  // Posts JSON and waits for the answer, returning the status and the decoded object. Without an
  // answer within 10 seconds the status is 0 and the object is empty, so a comparison with a real
  // status fails. An empty bearer sends no Authorization header.
  std::pair<int, QJsonObject> post(const QString& path, const QJsonObject& body, const QString& bearer = {}) {
    QUrl url = backend->apiBase();
    url.setPath(url.path() + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    QNetworkReply* reply = nam.post(request, QJsonDocument(body).toJson());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waiting for a signal that has already been emitted would use up the full 10 seconds, hence
    // the check first.
    if (!reply->isFinished()) finished.wait(10000);
    // Deletion is only scheduled and happens in a later pass of the event loop, so the reply can
    // still be read below.
    reply->deleteLater();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QJsonDocument::fromJson(reply->readAll()).object()};
  }

  // A webhook call as the voice server makes it: the body's hash in a token of the key pair.
  int hook(const QByteArray& body, const QByteArray& authorization) {
    // The body is sent as the bytes given, not rebuilt from JSON, because the token holds a hash
    // of exactly those bytes. The authorization value goes out as it is, with no "Bearer " in
    // front, and an empty one leaves the header out.
    QUrl url = backend->apiBase();
    url.setPath(url.path() + "/voice/webhook");
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/webhook+json");
    if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = nam.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) finished.wait(10000);
    reply->deleteLater();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }
  // Builds a JWT signed with HMAC-SHA256: header, claims and signature joined by dots. The signed
  // body, the key and the secret are separate arguments so that a test can get one of them wrong
  // while the rest stays right. A negative expiresIn makes a token that has already run out: -60
  // puts exp one minute in the past.
  static QByteArray webhookToken(const QByteArray& signedBody, const QByteArray& key, const QByteArray& secret,
                                 qint64 expiresIn = 600) {
    const auto b64 = [](const QByteArray& b) {
      return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The body hash is in ordinary base64 with padding, unlike the three token parts, which use
    // the URL alphabet without it.
    const QJsonObject claims{{"iss", QString::fromLatin1(key)}, {"nbf", now - 10}, {"exp", now + expiresIn},
                             {"sha256", QString::fromLatin1(QCryptographicHash::hash(signedBody, QCryptographicHash::Sha256).toBase64())}};
    const QByteArray input = b64(R"({"alg":"HS256","typ":"JWT"})") + '.' + b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The signature covers the encoded text with its dot, so input must go into the token
    // unchanged.
    return input + '.' + b64(QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256));
  }

  // What the voice server answers a client that connects with `token`: 200 when it lets it in.
  int validate(const LocalVoiceServer& server, const QString& token) {
    QUrl url(server.url);
    url.setScheme("http");
    url.setPath("/rtc/validate");
    url.setQuery("access_token=" + QString::fromLatin1(QUrl::toPercentEncoding(token)));
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) finished.wait(10000);
    reply->deleteLater();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }
  // Drops the status, so a refusal shows up as an empty string.
  QString voiceToken(const QString& channelId, const QString& bearer) {
    return post("/voice/token", {{"channel_id", channelId}}, bearer).second.value("token").toString();
  }

  // Every call is a login of its own, which endedSessionEndsItsVoiceTokens() uses to hold two
  // sessions of one account. A failed login gives an empty string, and post() then sends no
  // header.
  QString signIn(const DevBackend::Account& account) {
    return post("/auth/login", {{"email", account.email}, {"password", account.password}})
        .second.value("access_token")
        .toString();
  }

 private Q_SLOTS:
  // Qt Test runs this before every row, so voice states, sessions and servers made by one row are
  // gone in the next.
  void init() {
    // Cleared before the backend is made, so that a secret set in the calling shell cannot provide
    // a key pair to the rows that expect none.
    qunsetenv("OSTRIM_VOICE_API_SECRET");
    backend = std::make_unique<DevBackend>();
    QVERIFY(backend->start());
  }

  void tokenIsSignedForTheVoiceServer() {
    // The test does not connect to this address; it only has to come back unchanged in the answer.
    backend->module<VoiceModule>().configure("ws://198.18.0.1:7880", "key-1", "secret-1");
    const DevBackend::Account alice = backend->demoAccounts().at(0);
    const QString lounge = demoId("channel:lounge");
    const auto [status, body] = post("/voice/token", {{"channel_id", lounge}}, signIn(alice));
    QCOMPARE(status, 200);
    QCOMPARE(body.value("url").toString(), QStringLiteral("ws://198.18.0.1:7880"));

    const QStringList parts = body.value("token").toString().split('.');
    QCOMPARE(parts.size(), 3);
    // The signature is computed again over the first two parts as received. Decoding and encoding
    // them anew could change the bytes and with them the result.
    const QByteArray expected = QMessageAuthenticationCode::hash((parts[0] + '.' + parts[1]).toLatin1(), "secret-1",
                                                                  QCryptographicHash::Sha256)
                                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QCOMPARE(parts[2].toLatin1(), expected);
    const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(
                                                           parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
                                   .object();
    QCOMPARE(claims.value("iss").toString(), QStringLiteral("key-1"));
    // The subject is the user id and the room is the channel id. The webhook test relies on the
    // same mapping when it names a participant and a room.
    QCOMPARE(claims.value("sub").toString(), alice.id);
    const QJsonObject grant = claims.value("video").toObject();
    QCOMPARE(grant.value("room").toString(), lounge);
    QVERIFY(grant.value("roomJoin").toBool());
    QVERIFY(claims.value("exp").toInteger() > QDateTime::currentSecsSinceEpoch());
  }

  void refusals_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("status");
    const QString lounge = demoId("channel:lounge");
    // Each row breaks a single condition and keeps the others right, so the status can be traced
    // to that condition.
    QTest::newRow("signed out") << false << true << lounge << 401;
    // The empty string stands for a request without channel_id, as refusals() then sends an empty
    // object.
    QTest::newRow("no channel") << true << true << "" << 422;
    QTest::newRow("unknown channel") << true << true << "channel-7" << 404;
    QTest::newRow("not a member of its server") << true << true << demoId("channel:pixel-chat") << 403;
    // A text channel gets the same 404 as an unknown one, although the account may know that it
    // exists.
    QTest::newRow("not a voice channel") << true << true << demoId("channel:general") << 404;
    QTest::newRow("no key pair") << true << false << lounge << 503;
  }
  void refusals() {
    QFETCH(bool, signedIn);
    QFETCH(bool, configured);
    QFETCH(QString, channel);
    QFETCH(int, status);
    if (configured) backend->module<VoiceModule>().configure("ws://198.18.0.1:7880", "key-1", "secret-1");
    const QString bearer = signedIn ? signIn(backend->demoAccounts().at(0)) : QString();
    const auto [answered, body] = post("/voice/token", channel.isEmpty() ? QJsonObject{} : QJsonObject{{"channel_id", channel}}, bearer);
    QCOMPARE(answered, status);
    // A refusal must not carry a token next to its error status.
    QVERIFY(!body.contains("token"));
  }

  // The status answer tells whether the voice server it hands out answers, as it is now.
  void statusReportsTheVoiceServerAsItIs_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("status");
    QTest::newRow("no key pair") << false << false << "unconfigured";
    QTest::newRow("running") << true << true << "ok";
    QTest::newRow("not running") << true << false << "down";
  }
  void statusReportsTheVoiceServerAsItIs() {
    QFETCH(bool, configured);
    QFETCH(bool, listening);
    QFETCH(QString, status);
    // A plain listener is enough for "ok": it accepts connections at the system level and sends
    // nothing back, so the check cannot depend on a reply from the voice protocol.
    QTcpServer voiceServer;
    QVERIFY(voiceServer.listen(QHostAddress::LocalHost));
    const quint16 port = voiceServer.serverPort();
    // Listening first and closing afterwards yields a port number that was free a moment ago, so a
    // connection to it is refused.
    if (!listening) voiceServer.close();
    if (configured)
      backend->module<VoiceModule>().configure(QStringLiteral("ws://127.0.0.1:%1").arg(port), "key-1", "secret-1");
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(backend->apiBase().toString() + "/status")));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) QVERIFY(finished.wait(10000));
    reply->deleteLater();
    // Stays empty when the answer has no "voice" component, and the status comparison below then
    // fails.
    QJsonObject voice;
    for (const QJsonValue& c : QJsonDocument::fromJson(reply->readAll()).object().value("components").toArray())
      if (c.toObject().value("key").toString() == u"voice") voice = c.toObject();
    QCOMPARE(voice.value("status").toString(), status);
    // A latency is expected only with "ok"; for "down" and "unconfigured" there is nothing to
    // measure.
    QCOMPARE(voice.value("latency_ms").isDouble(), status == u"ok");
    // The port in the detail shows that the report is about the configured address.
    if (configured) QVERIFY(voice.value("detail").toString().contains(QString::number(port)));
  }

  void participantLeftEndsTheVoiceStateOnlyWhenSigned_data() {
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<int>("status");
    // Whether the voice state is gone afterwards. It is separate from the status because a
    // correctly signed call can be answered with 200 and still change nothing.
    QTest::addColumn<bool>("left");
    QTest::newRow("signed by the voice server") << QByteArray("good") << 200 << true;
    QTest::newRow("unsigned") << QByteArray("none") << 401 << false;
    QTest::newRow("another secret") << QByteArray("secret") << 401 << false;
    QTest::newRow("another key") << QByteArray("key") << 401 << false;
    QTest::newRow("body changed after signing") << QByteArray("body") << 401 << false;
    QTest::newRow("expired") << QByteArray("expired") << 401 << false;
    // The call is genuine, but the account is in another channel, so leaving this room must not
    // end its state.
    QTest::newRow("another room") << QByteArray("room") << 200 << false;
    QTest::newRow("a connection of this call") << QByteArray("current") << 200 << true;
    QTest::newRow("a connection older than this call") << QByteArray("older") << 200 << false;
  }
  void participantLeftEndsTheVoiceStateOnlyWhenSigned() {
    QFETCH(QByteArray, variant);
    QFETCH(int, status);
    QFETCH(bool, left);
    backend->module<VoiceModule>().configure("ws://198.18.0.1:7880", "key-1", "secret-1");
    const QString alice = backend->demoAccounts().at(0).id;
    const QString lounge = demoId("channel:lounge");
    auto& voice = backend->module<VoiceStateModule>();
    voice.join(alice, lounge);
    // A call's connection is made once the backend has heard of the join, not before.
    const qint64 now = voice.joinedAtMs(alice);
    const auto event = [&](const QString& room) {
      QJsonObject participant{{"identity", alice}};
      // Exactly the join time still counts as this call. The time is sent as a string, and the
      // "good" variant leaves it out and ends the state all the same.
      if (variant == "current") participant.insert("joinedAtMs", QString::number(now));
      // One minute before the join, so it belongs to an earlier connection. Its late notice must
      // not end the call that has begun since.
      if (variant == "older") participant.insert("joinedAtMs", QString::number(now - 60'000));
      return QJsonDocument(QJsonObject{{"event", "participant_left"},
                                       {"room", QJsonObject{{"name", room}}},
                                       {"participant", participant}})
          .toJson(QJsonDocument::Compact);
    };
    const QByteArray body = event(variant == "room" ? demoId("channel:comms") : lounge);
    QByteArray authorization;
    // The variants signed with the right pair. "none" matches no branch and leaves the value
    // empty, so hook() sends no header.
    if (variant == "good" || variant == "room" || variant == "current" || variant == "older") authorization = webhookToken(body, "key-1", "secret-1");
    if (variant == "secret") authorization = webhookToken(body, "key-1", "secret-2");
    if (variant == "key") authorization = webhookToken(body, "key-2", "secret-1");
    // The signature is valid, but it covers an event for a different room than the body sent, so
    // only the hash comparison can catch it.
    if (variant == "body") authorization = webhookToken(event("another"), "key-1", "secret-1");
    if (variant == "expired") authorization = webhookToken(body, "key-1", "secret-1", -60);
    QCOMPARE(hook(body, authorization), status);
    QCOMPARE(voice.channelOf(alice).isEmpty(), left);
  }

  // Two ways out times three standings give six rows. "den" and "lounge" are names that the test
  // resolves to channel ids, and the empty string means that no join is made.
  void kickOrBanRefusesEveryVoiceTokenOfTheServer_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("inVoice");
    for (const char* how : {"kick", "ban"}) {
      QTest::addRow("%s, never joined the voice state", how) << how << "";
      QTest::addRow("%s, in a voice channel of another server", how) << how << "den";
      QTest::addRow("%s, in a voice channel of that server", how) << how << "lounge";
    }
  }
  // However the member stands in the voice state, no token of theirs for one of the
  // server's rooms lets them in afterwards; their rooms elsewhere are not touched.
  void kickOrBanRefusesEveryVoiceTokenOfTheServer() {
    QFETCH(QString, how);
    QFETCH(QString, inVoice);
    LocalVoiceServer voiceServer;
    QVERIFY(voiceServer.start());
    // Only possible after start(), which finds out the address.
    backend->module<VoiceModule>().configure(voiceServer.url, voiceServer.apiKey, voiceServer.apiSecret);
    const DevBackend::Account alice = backend->demoAccounts().at(0);
    const auto bob = backend->createUser("bo@example.org", "bo", "long-enough-1");
    auto& servers = backend->module<ServersModule>();
    const QString club = servers.addServer(alice.id, "Club");
    const QString clubChat = servers.addCategory(club, "Voice");
    const QHash<QString, QString> rooms{{"lounge", servers.addChannel(club, clubChat, "Lounge", "voice")},
                                        {"stage", servers.addChannel(club, clubChat, "Stage", "voice")}};
    const QString elsewhere = servers.addServer(bob.id, "Elsewhere");
    const QString den = servers.addChannel(elsewhere, servers.addCategory(elsewhere, "Voice"), "Den", "voice");
    // Has to come before the tokens are fetched, since /voice/token refuses someone who is not a
    // member with 403.
    servers.addMember(club, bob.id);

    const QString bobToken = signIn(bob);
    QHash<QString, QString> tokens;
    // Tokens are fetched for both rooms although at most one is joined, so that a token that was
    // handed out but not used is covered too.
    for (auto it = rooms.cbegin(); it != rooms.cend(); ++it) tokens.insert(it.key(), voiceToken(it.value(), bobToken));
    const QString denToken = voiceToken(den, bobToken);
    if (!inVoice.isEmpty())
      QCOMPARE(post("/voice/join", {{"channel_id", inVoice == u"den" ? den : rooms.value(inVoice)}}, bobToken).first, 200);
    // Shows that the tokens work beforehand; without this, a 401 later could have some other
    // cause.
    for (const QString& token : tokens) QCOMPARE(validate(voiceServer, token), 200);

    const QString path = "/servers/" + club;
    QNetworkRequest request(QUrl(backend->apiBase().toString() + path + "/members/" + bob.id));
    request.setRawHeader("Authorization", "Bearer " + signIn(alice).toLatin1());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Stays null for "ban" until the block below makes the request, which keeps the headers and
    // changes only the address.
    QNetworkReply* reply = how == u"kick" ? nam.deleteResource(request) : nullptr;
    if (how == u"ban") {
      request.setUrl(QUrl(backend->apiBase().toString() + path + "/bans"));
      reply = nam.post(request, QJsonDocument(QJsonObject{{"user_id", bob.id}}).toJson());
    }
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    reply->deleteLater();
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);

    // The backend's 204 does not promise that the voice server already refuses the tokens, so the
    // check is repeated until it does or the time runs out.
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
      QTRY_VERIFY2(validate(voiceServer, it.value()) == 401, qPrintable(it.key()));
    // Checked after the others have been refused, so a removal that reached too far would be seen
    // here.
    QCOMPARE(validate(voiceServer, denToken), 200);
    // Only a state in the server left behind is ended: "den" survives, while "lounge" and no join
    // at all both give an empty channel.
    QCOMPARE(backend->module<VoiceStateModule>().channelOf(bob.id), inVoice == u"den" ? den : QString());
  }

  void endedSessionEndsItsVoiceTokens_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("signed out") << "logout";
    QTest::newRow("password changed in another session") << "password";
  }
  // The session that ends can no longer get into a room with what it was given, and is put
  // out of the room it is in; the session that goes on keeps its own room.
  void endedSessionEndsItsVoiceTokens() {
    QFETCH(QString, how);
    LocalVoiceServer voiceServer;
    QVERIFY(voiceServer.start());
    backend->module<VoiceModule>().configure(voiceServer.url, voiceServer.apiKey, voiceServer.apiSecret);
    const DevBackend::Account alice = backend->demoAccounts().at(0);
    auto& servers = backend->module<ServersModule>();
    const QString club = servers.addServer(alice.id, "Club");
    const QString voiceCategory = servers.addCategory(club, "Voice");
    const QString lounge = servers.addChannel(club, voiceCategory, "Lounge", "voice");
    const QString comms = servers.addChannel(club, voiceCategory, "Comms", "voice");
    const QString stage = servers.addChannel(club, voiceCategory, "Stage", "voice");
    auto& voice = backend->module<VoiceStateModule>();

    // Two sessions of the same account, so the test can tell ending a session from shutting out
    // the user.
    const QString ending = signIn(alice);
    const QString staying = signIn(alice);
    const QString endingLounge = voiceToken(lounge, ending);
    // This session does not join Comms, so the token is refused only if the backend deals with
    // tokens it issued and not just with the room in use.
    const QString endingComms = voiceToken(comms, ending);
    const QString stayingStage = voiceToken(stage, staying);
    QCOMPARE(post("/voice/join", {{"channel_id", lounge}}, ending).first, 200);
    for (const QString& token : {endingLounge, endingComms, stayingStage}) QCOMPARE(validate(voiceServer, token), 200);

    // Logging out is sent by the session that ends, while the password is changed from the one
    // that stays. Both cases thus end the same session, and the checks below fit either.
    if (how == u"logout") {
      QCOMPARE(post("/auth/logout", {}, ending).first, 200);
    } else {
      const QJsonObject change{{"current_password", alice.password}, {"password", "another-long-one"},
                               {"password_confirmation", "another-long-one"}};
      QCOMPARE(post("/users/me/password", change, staying).first, 200);
    }
    QTRY_COMPARE(validate(voiceServer, endingLounge), 401);
    QTRY_COMPARE(validate(voiceServer, endingComms), 401);
    QVERIFY(voice.channelOf(alice.id).isEmpty());
    // Same user, other session: its token must still be accepted, which rules out refusing by user
    // id alone.
    QCOMPARE(validate(voiceServer, stayingStage), 200);
  }
};

QTEST_GUILESS_MAIN(DevVoiceTest)
#include "tst_dev_voice.moc"
