// "/voice/token": who may ask, and a token the voice server accepts (its signature and grants).

#include "tools/devbackend/demo_seed.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_voice.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace ostrim::dev;

class DevVoiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DevBackend> backend;
  QNetworkAccessManager nam;

  std::pair<int, QJsonObject> post(const QString& path, const QJsonObject& body, const QString& bearer = {}) {
    QUrl url = backend->apiBase();
    url.setPath(url.path() + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    QNetworkReply* reply = nam.post(request, QJsonDocument(body).toJson());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) finished.wait(10000);
    reply->deleteLater();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QJsonDocument::fromJson(reply->readAll()).object()};
  }

  QString signIn(const DevBackend::Account& account) {
    return post("/auth/login", {{"email", account.email}, {"password", account.password}})
        .second.value("access_token")
        .toString();
  }

 private Q_SLOTS:
  void init() {
    qunsetenv("OSTRIM_VOICE_API_SECRET");
    backend = std::make_unique<DevBackend>();
    QVERIFY(backend->start());
  }

  void tokenIsSignedForTheVoiceServer() {
    backend->module<VoiceModule>().configure("ws://198.18.0.1:7880", "key-1", "secret-1");
    const DevBackend::Account alice = backend->demoAccounts().at(0);
    const QString lounge = demoId("channel:lounge");
    const auto [status, body] = post("/voice/token", {{"channel_id", lounge}}, signIn(alice));
    QCOMPARE(status, 200);
    QCOMPARE(body.value("url").toString(), QStringLiteral("ws://198.18.0.1:7880"));

    const QStringList parts = body.value("token").toString().split('.');
    QCOMPARE(parts.size(), 3);
    const QByteArray expected = QMessageAuthenticationCode::hash((parts[0] + '.' + parts[1]).toLatin1(), "secret-1",
                                                                  QCryptographicHash::Sha256)
                                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QCOMPARE(parts[2].toLatin1(), expected);
    const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(
                                                           parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
                                   .object();
    QCOMPARE(claims.value("iss").toString(), QStringLiteral("key-1"));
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
    QTest::newRow("signed out") << false << true << lounge << 401;
    QTest::newRow("no channel") << true << true << "" << 422;
    QTest::newRow("unknown channel") << true << true << "channel-7" << 404;
    QTest::newRow("not a member of its server") << true << true << demoId("channel:pixel-chat") << 403;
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
    QVERIFY(!body.contains("token"));
  }
};

QTEST_GUILESS_MAIN(DevVoiceTest)
#include "tst_dev_voice.moc"
