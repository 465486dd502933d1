#include "dev_http.h"

#include "dev_request_gate.h"
#include "dev_uploads.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>

namespace ostrim::dev {

Q_LOGGING_CATEGORY(lcDevBackend, "ostrim.devbackend")

QString loggedPath(const QString& path) {
  // An upload address is all token; a webhook's is its id, then its token.
  const QLatin1String upload(UploadStore::kUploadPrefix);
  if (path.startsWith(upload)) return upload + QStringLiteral("<token>");
  const QLatin1String webhooks("/api/webhooks/");
  const qsizetype token = path.indexOf(u'/', webhooks.size());
  if (path.startsWith(webhooks) && token > 0) return path.left(token + 1) + QStringLiteral("<token>");
  return path;
}

namespace {

QStringList decodedSegments(const QUrl& url) {
  // Split the encoded path so that an encoded "/" inside a segment (a file name)
  // stays part of that segment.
  const QString encoded = url.path(QUrl::FullyEncoded);
  QStringList segments;
  for (const QString& part : encoded.split(u'/', Qt::SkipEmptyParts))
    segments << QUrl::fromPercentEncoding(part.toUtf8());
  return segments;
}

QString methodName(QHttpServerRequest::Method method) {
  const char* key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
  return key ? QString::fromLatin1(key).toUpper() : QStringLiteral("UNKNOWN");
}

// What the HTTP parser takes for an upgrade, and the server then hands to the websocket
// server: "Upgrade: websocket" with "upgrade" among the Connection header's options. An
// Upgrade header alone leaves the request, and the connection, to HTTP.
bool isWebSocketUpgrade(const QHttpServerRequest& request) {
  if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) != 0) return false;
  const QList<QByteArray> options = request.value("connection").split(',');
  return std::any_of(options.cbegin(), options.cend(),
                     [](const QByteArray& o) { return o.trimmed().compare("upgrade", Qt::CaseInsensitive) == 0; });
}

}  // namespace

std::optional<QJsonObject> HttpRequest::jsonObject() const {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

QJsonValue HttpRequest::jsonValue() const {
  if (body.isEmpty()) return QJsonValue(QJsonValue::Undefined);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError) return QJsonValue(QJsonValue::Undefined);
  if (doc.isObject()) return doc.object();
  if (doc.isArray()) return doc.array();
  return QJsonValue(QJsonValue::Undefined);
}

HttpResponse HttpResponse::json(const QJsonObject& object, int status) {
  HttpResponse r;
  r.status = status;
  r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return r;
}

HttpResponse HttpResponse::json(const QJsonArray& array, int status) {
  HttpResponse r;
  r.status = status;
  r.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
  return r;
}

HttpResponse HttpResponse::error(int status, const QString& text, const QJsonObject& details) {
  QJsonObject body{{"error", text}};
  if (!details.isEmpty()) body.insert("details", details);
  return json(body, status);
}

HttpResponse HttpResponse::empty(int status) {
  HttpResponse r;
  r.status = status;
  r.contentType.clear();
  return r;
}

void Router::add(const QString& method, const QString& pattern, Handler handler) {
  routes_.append({method, pattern.split(u'/', Qt::SkipEmptyParts), std::move(handler)});
}

void Router::addFallback(const QString& method, const QString& pattern, Handler handler) {
  fallbacks_.append({method, pattern.split(u'/', Qt::SkipEmptyParts), std::move(handler)});
}

std::optional<HttpResponse> Router::dispatch(HttpRequest& request) const {
  if (auto answer = dispatchTo(routes_, request)) return answer;
  return dispatchTo(fallbacks_, request);
}

std::optional<HttpResponse> Router::dispatchTo(const QList<Route>& routes, HttpRequest& request) {
  for (const Route& route : routes) {
    if (route.method != request.method || route.segments.size() != request.segments.size())
      continue;
    QStringList params;
    bool match = true;
    for (qsizetype i = 0; i < route.segments.size() && match; ++i) {
      if (route.segments[i] == u"*")
        params << request.segments[i];
      else
        match = route.segments[i] == request.segments[i];
    }
    if (!match) continue;
    request.params = params;
    return route.handler(request);
  }
  return std::nullopt;
}

Reply::Reply(QHttpServerResponder&& responder, QTcpSocket* socket)
    : responder_(std::make_unique<QHttpServerResponder>(std::move(responder))), socket_(socket) {}

Reply::~Reply() = default;

void Reply::send(const HttpResponse& response) {
  if (done_ || !socket_) return;
  done_ = true;
  responder_->writeStatusLine(QHttpServerResponder::StatusCode(response.status));
  if (!response.contentType.isEmpty()) responder_->writeHeader("Content-Type", response.contentType);
  for (const auto& [name, value] : response.headers) responder_->writeHeader(name, value);
  const bool ownLength = std::any_of(response.headers.cbegin(), response.headers.cend(), [](const auto& header) {
    return header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
  });
  if (!ownLength && !response.closeAfterBody)
    responder_->writeHeader("Content-Length", QByteArray::number(response.body.size()));
  if (response.closeAfterBody) responder_->writeHeader("Connection", "close");
  responder_->writeBody(response.body);
  if (response.closeAfterBody) socket_->disconnectFromHost();
}

void Reply::drop() {
  if (done_ || !socket_) return;
  done_ = true;
  socket_->abort();
}

HttpServer::HttpServer(QString websocketPath, RequestCallback onRequest, QObject* parent)
    : QAbstractHttpServer(parent), websocketPath_(std::move(websocketPath)), onRequest_(std::move(onRequest)) {}

bool HttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Accepting an upgrade hands the socket to the websocket server; the token is
  // checked once the websocket exists (see the realtime hub).
  if (isWebSocketUpgrade(request)) {
    const bool accepted = request.url().path() == websocketPath_ && (!gate_ || gate_(request.url()));
    // From here on the bytes are websocket frames, which keep their own limits.
    if (accepted) RequestGate::handedOver(socket);
    return accepted;
  }

  HttpRequest copy;
  copy.method = methodName(request.method());
  copy.path = request.url().path();
  copy.segments = decodedSegments(request.url());
  copy.query = request.query();
  for (const auto& [name, value] : request.headers()) copy.headers.insert(name.toLower(), value);
  copy.body = request.body();
  copy.peer = request.remoteAddress();
  onRequest_(std::move(copy), std::make_shared<Reply>(makeResponder(request, socket), socket));
  return true;
}

void HttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Only reached for websocket upgrades: refused by the gate, or on another path.
  if (request.url().path() == websocketPath_) {
    qCInfo(lcDevBackend).noquote() << "GET /socket/websocket 403 (missing, unknown or expired token)";
    makeResponder(request, socket).write(QJsonDocument(QJsonObject{{"error", "Unauthorized"}}),
                                         QHttpServerResponder::StatusCode::Forbidden);
    return;
  }
  makeResponder(request, socket).write(QJsonDocument(QJsonObject{{"error", "Not found"}}),
                                       QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace ostrim::dev
