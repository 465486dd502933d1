/*
 * Hands out signed tokens for voice rooms and keeps the voice state in step with the voice server.
 * The token route checks membership, signs a token and notes under the caller's session which room
 * it opens and until when; ending the session uses those notes to take the user out again. In the
 * other direction the voice server reports departures by webhook, checked with the same shared
 * secret. Throughout, the room name is the channel id and the identity is the user id, which is
 * what lets both sides be matched. Without a key and secret no token is issued, webhooks are
 * refused and removals are skipped.
 */
#include "dev_voice.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_store.h"
#include "dev_voice_state.h"

namespace ostrim::dev {

namespace {

// The URL alphabet without padding is the form a JWT requires for its parts.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A variable that is set but empty counts as unset and gives the fallback.
QString env(const char* name, const QString& fallback = {}) {
  const QString value = QString::fromLocal8Bit(qgetenv(name));
  return value.isEmpty() ? fallback : value;
}

// The signature covers the encoded header and claims joined by a dot, so both are encoded first
// and the very same bytes are signed and sent.
QByteArray sign(const QJsonObject& claims, const QString& secret) {
  const QJsonObject header{{"alg", "HS256"}, {"typ", "JWT"}};
  const QByteArray signingInput = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                                  base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
  const QByteArray signature =
      QMessageAuthenticationCode::hash(signingInput, secret.toUtf8(), QCryptographicHash::Sha256);
  return signingInput + '.' + base64Url(signature);
}

}  // namespace

VoiceModule::VoiceModule(DevContext& context)
    : DevModule(context),
      url_(env("OSTRIM_VOICE_URL", QStringLiteral("ws://127.0.0.1:7880"))),
      apiKey_(env("OSTRIM_VOICE_API_KEY")),
      apiSecret_(env("OSTRIM_VOICE_API_SECRET")) {}

VoiceModule::~VoiceModule() = default;

// Applies to what is signed or checked from now on. Tokens handed out earlier keep their old
// signature, and webhooks signed with a previous secret no longer pass.
void VoiceModule::configure(const QString& url, const QString& apiKey, const QString& apiSecret) {
  url_ = url;
  apiKey_ = apiKey;
  apiSecret_ = apiSecret;
}

// "nbf" lies ten seconds back so that a voice server whose clock runs slightly behind still
// accepts a fresh token. At now = 1000000 and 21600 seconds to live, it is valid from 999990 to
// 1021600.
QString VoiceModule::mintToken(const QString& identity, const QString& name, const QString& room,
                               int ttlSeconds) const {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const QJsonObject claims{
      {"iss", apiKey_},
      {"sub", identity},
      {"name", name},
      {"iat", now},
      {"nbf", now - 10},
      {"exp", now + ttlSeconds},
      {"video", QJsonObject{{"room", room}, {"roomJoin", true}, {"canPublish", true}, {"canSubscribe", true},
                            {"canPublishData", true}}}};
  return QString::fromLatin1(sign(claims, apiSecret_));
}

// Returns an empty string when the webhook is accepted and the reason when it isn't. The claims
// are read only after the signature has matched.
QString VoiceModule::verifyWebhook(const QByteArray& authorization, const QByteArray& body) const {
  if (apiKey_.isEmpty() || apiSecret_.isEmpty()) return QStringLiteral("voice is not configured");
  QByteArray token = authorization.trimmed();
  if (token.startsWith("Bearer ")) token = token.mid(7).trimmed();
  const QList<QByteArray> parts = token.split('.');
  if (parts.size() != 3) return QStringLiteral("no signed token");
  // Computed over the encoded text as it arrived; decoding the JSON and writing it again could
  // change the bytes and so the signature.
  const QByteArray expected = base64Url(
      QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], apiSecret_.toUtf8(), QCryptographicHash::Sha256));
  // Compared in full whatever differs, so the time taken tells nothing of the signature.
  const QByteArray& given = parts[2];
  bool same = given.size() == expected.size();
  // The shorter length bounds the loop so that neither array is read past its end; a difference in
  // length has already made `same` false.
  for (qsizetype i = 0; i < std::min(given.size(), expected.size()); ++i) same &= given[i] == expected[i];
  if (!same) return QStringLiteral("bad signature");
  const QJsonObject header = QJsonDocument::fromJson(
      QByteArray::fromBase64(parts[0], QByteArray::Base64UrlEncoding)).object();
  if (header.value("alg").toString() != u"HS256") return QStringLiteral("unexpected algorithm");
  const QJsonObject claims = QJsonDocument::fromJson(
      QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  if (claims.value("iss").toString() != apiKey_) return QStringLiteral("another key");
  // At now = 1000 an "exp" of 1000 still passes and 999 doesn't, while an "nbf" of 1060 passes and
  // 1061 doesn't. A missing "exp" reads as 0 and so counts as expired.
  if (claims.value("exp").toInteger() < now || claims.value("nbf").toInteger() > now + 60)
    return QStringLiteral("expired");
  // Ties the token to this one body, so a valid token can't accompany another. The hash is in
  // ordinary padded base64, not the URL form used for the token's parts.
  const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toBase64();
  if (claims.value("sha256").toString().toLatin1() != hash) return QStringLiteral("the body does not match");
  return {};
}

// Blocks the calling thread for up to waitMs. The time covers the name lookup and the TCP
// connection, not any exchange with the voice server's protocol.
std::optional<double> VoiceModule::probeMs(int waitMs) const {
  const QUrl url(url_);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  QTcpSocket socket;
  QElapsedTimer clock;
  clock.start();
  socket.connectToHost(url.host(), quint16(url.port(url.scheme() == u"wss" ? 443 : 80)));
  if (!socket.waitForConnected(waitMs)) return std::nullopt;
  const double ms = clock.nsecsElapsed() / 1e6;
  socket.abort();
  return ms;
}

// Returns as soon as the request is queued; the outcome isn't reported to the caller.
void VoiceModule::removeFromRoom(const QString& identity, const QString& room) {
  if (apiKey_.isEmpty() || apiSecret_.isEmpty()) return;
  QUrl url(url_);
  // Only the scheme and path change, so the call goes to the same host and port as the voice
  // connections.
  url.setScheme(url.scheme() == u"wss" ? QStringLiteral("https") : QStringLiteral("http"));
  url.setPath(QStringLiteral("/twirp/livekit.RoomService/RemoveParticipant"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // An administrator's token for this one room, valid for a minute, since it serves a single
  // request.
  const QByteArray token = sign({{"iss", apiKey_}, {"nbf", now - 10}, {"exp", now + 60},
                                 {"video", QJsonObject{{"room", room}, {"roomAdmin", true}}}},
                                apiSecret_);
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  request.setRawHeader("Authorization", "Bearer " + token);
  // Gives up after five seconds, which also brings on finished() and with it the deletion of the
  // reply when the server never answers.
  request.setTransferTimeout(5000);
  QNetworkReply* reply = network_->post(
      request, QJsonDocument(QJsonObject{{"room", room}, {"identity", identity}}).toJson(QJsonDocument::Compact));
  QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void VoiceModule::endSession(const QString& sessionId) {
  // Taking the entry out means a second call for the same session finds nothing and does nothing.
  const Handed handed = handed_.take(sessionId);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  VoiceStateModule& voiceState = ctx.module<VoiceStateModule>();
  // The voice server refuses tokens by user and room: a room this session had a token for is
  // closed to the tokens the user's other sessions took for it before now too, which take a
  // new one when they next join, as a join always does.
  for (auto it = handed.expiresAtSecs.cbegin(); it != handed.expiresAtSecs.cend(); ++it) {
    // A token past its expiry opens no room any more, so there is nothing to close.
    if (it.value() < now) continue;
    // The user may meanwhile be in another channel through another session, and that one must not
    // be left. The removal from the room is still requested either way.
    if (voiceState.channelOf(handed.userId) == it.key()) voiceState.leave(handed.userId);
    removeFromRoom(handed.userId, it.key());
  }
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
    // The user name stands in when the display name is missing or null, but not when it is an
    // empty string.
    const QString name = user.value("display_name").toString(user.value("username").toString());
    constexpr int kTtlSeconds = 6 * 3600;
    // Kept per session and room so that ending the session can end them; what has expired
    // goes, so a session holds at most one entry per voice channel.
    Handed& handed = handed_[ctx.auth.sessionForRequest(request)];
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    handed.userId = userId;
    handed.expiresAtSecs.removeIf([now](auto it) { return it.value() < now; });
    // A second token for the same room replaces the earlier expiry with the later one, so the note
    // lasts as long as the newest token.
    handed.expiresAtSecs.insert(channelId, now + kTtlSeconds);
    return HttpResponse::json({{"url", url_}, {"token", mintToken(userId, name, channelId, kTtlSeconds)}});
  });

  router.add("POST", "/api/voice/webhook", [this](const HttpRequest& request) {
    // Checked against the raw body before any of it is parsed. The reason stays here and the
    // sender gets one message for every refusal.
    const QString refused = verifyWebhook(request.header("authorization"), request.body);
    if (!refused.isEmpty()) return HttpResponse::error(401, "The webhook is not signed by the voice server.");
    const QJsonObject event = request.jsonObject().value_or(QJsonObject{});
    // Other events are acknowledged with "ok" and change nothing.
    if (event.value("event").toString() == u"participant_left") {
      const QString identity = event.value("participant").toObject().value("identity").toString();
      const QString room = event.value("room").toObject().value("name").toString();
      // Someone who moved on to another channel meanwhile stays where they are now, and so
      // does someone who joined again after the connection that ended was made (a quick
      // leave and rejoin, whose old connection the server may see end late).
      VoiceStateModule& voiceState = ctx.module<VoiceStateModule>();
      const QJsonValue joined = event.value("participant").toObject().value("joinedAtMs");
      // The time may come as a string or as a number. When it is absent or unreadable the result
      // is 0, and the connection is then not treated as an older one.
      const qint64 connectedAtMs = joined.isString() ? joined.toString().toLongLong() : joined.toInteger();
      // If the user rejoined at 5000, the end of a connection made at 2000 is ignored, while the
      // end of one made at 6000 makes them leave.
      const bool olderConnection = connectedAtMs > 0 && connectedAtMs < voiceState.joinedAtMs(identity);
      if (!identity.isEmpty() && !room.isEmpty() && voiceState.channelOf(identity) == room && !olderConnection)
        voiceState.leave(identity);
    }
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });
}

std::unique_ptr<DevModule> makeVoiceModule(DevContext& context) {
  return std::make_unique<VoiceModule>(context);
}

}  // namespace ostrim::dev
