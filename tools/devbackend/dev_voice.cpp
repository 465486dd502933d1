#include "dev_voice.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_store.h"

namespace ostrim::dev {

namespace {

QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString env(const char* name, const QString& fallback = {}) {
  const QString value = QString::fromLocal8Bit(qgetenv(name));
  return value.isEmpty() ? fallback : value;
}

}  // namespace

VoiceModule::VoiceModule(DevContext& context)
    : DevModule(context),
      url_(env("OSTRIM_VOICE_URL", QStringLiteral("ws://127.0.0.1:7880"))),
      apiKey_(env("OSTRIM_VOICE_API_KEY")),
      apiSecret_(env("OSTRIM_VOICE_API_SECRET")) {}

void VoiceModule::configure(const QString& url, const QString& apiKey, const QString& apiSecret) {
  url_ = url;
  apiKey_ = apiKey;
  apiSecret_ = apiSecret;
}

QString VoiceModule::mintToken(const QString& identity, const QString& name, const QString& room,
                               int ttlSeconds) const {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const QJsonObject header{{"alg", "HS256"}, {"typ", "JWT"}};
  const QJsonObject claims{
      {"iss", apiKey_},
      {"sub", identity},
      {"name", name},
      {"nbf", now - 10},
      {"exp", now + ttlSeconds},
      {"video", QJsonObject{{"room", room}, {"roomJoin", true}, {"canPublish", true}, {"canSubscribe", true},
                            {"canPublishData", true}}}};
  const QByteArray signingInput = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                                  base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
  const QByteArray signature =
      QMessageAuthenticationCode::hash(signingInput, apiSecret_.toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

void VoiceModule::addRoutes(Router& router) {
  router.add("POST", "/api/voice/token", [this](const HttpRequest& request) {
    const QString userId = ctx.auth.userForRequest(request);
    if (userId.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString channelId = request.jsonObject().value_or(QJsonObject{}).value("channel_id").toString();
    if (channelId.isEmpty())
      return HttpResponse::error(422, "A channel is required.",
                                 QJsonObject{{"channel_id", QJsonArray{"can't be blank"}}});
    // Only members get into a server's voice channel, and only into a voice channel.
    const QJsonObject channel = ctx.store.channels.value(channelId);
    if (channel.isEmpty()) return HttpResponse::error(404, "Channel not found");
    if (!ctx.store.members.value(channel.value("server_id").toString()).contains(userId))
      return HttpResponse::error(403, "You are not a member of this server.");
    if (channel.value("type").toString() != u"voice") return HttpResponse::error(404, "That is not a voice channel.");
    if (apiKey_.isEmpty() || apiSecret_.isEmpty())
      return HttpResponse::error(503, "Voice is not configured on this backend.");
    const QJsonObject user = ctx.store.users.value(userId);
    const QString name = user.value("display_name").toString(user.value("username").toString());
    return HttpResponse::json({{"url", url_}, {"token", mintToken(userId, name, channelId)}});
  });
}

std::unique_ptr<DevModule> makeVoiceModule(DevContext& context) {
  return std::make_unique<VoiceModule>(context);
}

}  // namespace ostrim::dev
