#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

class QHttpServerResponder;
class QTcpSocket;

namespace ostrim::dev {

// One line per request: method, path, status. Never bodies, tokens or queries.
Q_DECLARE_LOGGING_CATEGORY(lcDevBackend)

// A decoded request path as the log shows it: the secret that upload and webhook addresses
// carry in their path is left out.
QString loggedPath(const QString& path);

// A request copied out of the HTTP server, so that an answer can be given later
// (injected delays) after the server has moved on.
struct HttpRequest {
  QString method;                        // upper case, "GET"
  QString path;                          // decoded path, "/api/auth/login"
  QStringList segments;                  // decoded path segments, one per "/" of the encoded path
  QUrlQuery query;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  QStringList params;                    // segments matched by "*" in the route pattern
  QHostAddress peer;                     // the address the request came from

  QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
  std::optional<QJsonObject> jsonObject() const;
  QJsonValue jsonValue() const;          // undefined when the body is not JSON
};

struct HttpResponse {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  QList<QPair<QByteArray, QByteArray>> headers;
  // A "Content-Length" in `headers` replaces the body's own; one larger than the body
  // leaves the answer unfinished. With closeAfterBody the connection ends once the body is
  // out, and without a length of its own the answer carries none (the peer reads to the end).
  bool closeAfterBody = false;

  static HttpResponse json(const QJsonObject& object, int status = 200);
  static HttpResponse json(const QJsonArray& array, int status = 200);
  // The backend's error body: {"error": text} plus "details" for form errors.
  static HttpResponse error(int status, const QString& text, const QJsonObject& details = {});
  static HttpResponse empty(int status = 200);
};

using Handler = std::function<HttpResponse(const HttpRequest&)>;

// Method and path patterns; "*" in a pattern matches exactly one path segment.
class Router {
 public:
  void add(const QString& method, const QString& pattern, Handler handler);
  // Tried only when no route added with add() matches: a module's stand-in for a route
  // that the module owning it may serve as well.
  void addFallback(const QString& method, const QString& pattern, Handler handler);
  // Fills request.params on a match.
  std::optional<HttpResponse> dispatch(HttpRequest& request) const;

 private:
  struct Route {
    QString method;
    QStringList segments;
    Handler handler;
  };
  static std::optional<HttpResponse> dispatchTo(const QList<Route>& routes, HttpRequest& request);
  QList<Route> routes_;
  QList<Route> fallbacks_;
};

// One pending answer: writes to the connection unless the peer has gone meanwhile.
class Reply {
 public:
  Reply(QHttpServerResponder&& responder, QTcpSocket* socket);
  ~Reply();
  void send(const HttpResponse& response);
  void drop();  // close the connection without answering

 private:
  std::unique_ptr<QHttpServerResponder> responder_;
  QPointer<QTcpSocket> socket_;
  bool done_ = false;
};

// Parses HTTP and hands every request to `onRequest`; websocket upgrades on
// `websocketPath` are accepted and come out of nextPendingWebSocketConnection().
class HttpServer : public QAbstractHttpServer {
  Q_OBJECT
 public:
  using RequestCallback = std::function<void(HttpRequest, std::shared_ptr<Reply>)>;
  HttpServer(QString websocketPath, RequestCallback onRequest, QObject* parent = nullptr);
  // Decides at the handshake whether an upgrade on the websocket path is allowed; a refused
  // one is answered 403 like a real backend does, so the client sees a failed connect.
  void setWebSocketGate(std::function<bool(const QUrl&)> gate) { gate_ = std::move(gate); }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  QString websocketPath_;
  RequestCallback onRequest_;
  std::function<bool(const QUrl&)> gate_;
};

}  // namespace ostrim::dev
