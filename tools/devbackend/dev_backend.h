#pragma once

// The local backend: an in-memory REST ("/api") and realtime ("/socket/websocket")
// server on one port, for integration tests (in-process, on a free loopback port)
// and for running the client against demo data.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "dev_module.h"

#include <memory>
#include <vector>

namespace ostrim::dev {

class AuthService;
class DevModule;
class HttpServer;
class RealtimeHub;
class Reply;
class Router;
class Store;
class UploadStore;
struct HttpRequest;
struct HttpResponse;

struct DevBackendOptions {
  QHostAddress host = QHostAddress::LocalHost;
  quint16 port = 0;                 // 0 = a free port
  bool demoData = true;
  bool testControls = false;        // enables the "/__test" HTTP paths and the request log
  int accessTokenTtlMs = 15 * 60 * 1000;
  int uploadUrlTtlMs = 15 * 60 * 1000;  // lifetime of a presigned upload address
  // The largest body a request may carry: larger ones are answered 413 at their headers and
  // never read into memory. A PUT to an upload address takes what the composer lets a user
  // attach, 25 MiB; every other request 2 MiB.
  qint64 maxBodyBytes = 2 * 1024 * 1024;
  qint64 maxUploadBytes = 25 * 1024 * 1024;
  // The largest realtime message a client may send; a larger one closes its socket (1009).
  int maxFrameBytes = 64 * 1024;
  // Sign-in: after this many failed attempts within the window, for one e-mail address or
  // from one network address, every attempt of that address is answered 429 until the
  // oldest of those failures leaves the window.
  int signInWindowMs = 60 * 1000;
  int signInFailuresPerAccount = 5;
  int signInFailuresPerAddress = 20;
};

// Kept only with `testControls`, and without secrets: passwords, tokens and the bearer are
// replaced by DevBackend::logged() of them, the secret parts of upload and webhook
// addresses by "<token>". Header names in `headers` are lower case. `path` is the path
// under "/api" ("/auth/refresh"); other paths (uploads, files) are kept whole. `body` is
// the parsed JSON, undefined for other bodies. `status` is 0 for a dropped connection and
// while a delayed answer is pending.
struct RecordedRequest {
  QString method;
  QString path;
  QUrlQuery query;
  QByteArray authorization;
  QJsonValue body;
  QMap<QByteArray, QByteArray> headers;
  int status = 0;
};

struct Injection {                  // applied to the next `count` requests that match
  QString method;                   // empty: any
  QString pathContains;             // empty: any path (path as seen under "/api", e.g. "/auth/refresh")
  int count = 1;
  int status = 500;                 // 0: pass through to the real handler (use with delayMs)
  QByteArray body = R"({"error":"Injected failure"})";
  QByteArray contentType = "application/json";
  int delayMs = 0;                  // answer only after this delay (the server stays responsive meanwhile)
  bool answerFirst = false;         // with delayMs: the answer is made at once and only sent late (a page read
                                    // now, on the wire for a while), so changes meanwhile are not in it
  bool dropConnection = false;      // close the socket without answering
};

class DevBackend : public QObject {
  Q_OBJECT
 public:
  explicit DevBackend(DevBackendOptions options = {}, QObject* parent = nullptr);
  ~DevBackend() override;

  bool start();                     // false when it cannot listen
  quint16 port() const;
  QUrl baseUrl() const;             // http://127.0.0.1:<port>
  QUrl apiBase() const;             // http://127.0.0.1:<port>/api
  QUrl websocketUrl() const;        // ws://127.0.0.1:<port>/socket/websocket

  // demo / fixtures
  struct Account {
    QString id, email, username, password, displayName;
  };
  QList<Account> demoAccounts() const;
  // An account with an empty id when the e-mail address or user name is taken.
  Account createUser(const QString& email, const QString& username, const QString& password,
                     const QString& displayName = {});
  Store& store();                   // the data, for fixtures that need more than accounts
  // A feature module (dev_module.h) by type, for its own fixtures and test controls.
  template <class M>
  M& module() const {
    return context_->module<M>();
  }
  QList<DevModule*> moduleList() const;
  // Sessions survive a restart through this file (see AuthService::keepSessionsIn).
  void keepSessionsIn(const QString& path);

  // test controls
  void expireAccessTokens();        // every issued access token becomes invalid (401); refresh tokens stay valid
  void revokeRefreshTokens();       // every refresh token becomes invalid
  void dropAllSockets();            // closes every websocket from the server side (abruptly, as a network drop would)
  void inject(const Injection& injection);
  void clearInjections();
  void refuseJoins(const QString& topic, bool refuse = true);  // joins of this topic answer status "error", response {"reason":"unauthorized"}
  void publish(const QString& topic, const QString& event, const QJsonObject& payload);  // [null,null,topic,event,payload] to every socket that joined the topic

  // observations (with `testControls` only: without it nothing is recorded)
  // What the request log holds in place of a secret: a keyed digest, the same for the same
  // secret, from which the secret cannot be read back.
  QString logged(const QString& secret) const;
  QList<RecordedRequest> requests() const;
  void clearRequests();
  int count(const QString& method, const QString& pathContains) const;
  int socketCount() const;
  QStringList joinedTopics() const;          // union over live sockets
  QList<QJsonArray> receivedFrames() const;  // every frame received from clients, in order
  QStringList passwordResetRequests() const; // e-mail addresses given to "/auth/forgot-password"
  QString lastUploadContentType;
  QByteArray lastUploadBody;
  QMap<QByteArray, QByteArray> lastUploadHeaders;  // what the last PUT to an upload target carried

 Q_SIGNALS:
  void requestHandled(const QString& method, const QString& path, int status);
  void frameReceived(const QJsonArray& frame);
  void socketConnected();
  void socketDisconnected();

 private:
  void onRequest(HttpRequest request, std::shared_ptr<Reply> reply);
  void answer(const HttpRequest& request, const std::shared_ptr<Reply>& reply, const Injection* injection,
              quint64 serial);
  HttpResponse route(HttpRequest& request);
  void addRoutes();
  void addTestControlRoutes();
  void finishRecord(quint64 serial, const QString& method, const QString& path, int status);
  QJsonObject statusReport() const;
  RecordedRequest recorded(const HttpRequest& request) const;

  DevBackendOptions options_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<AuthService> auth_;
  std::unique_ptr<UploadStore> uploads_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<Router> testRouter_;
  std::unique_ptr<DevContext> context_;
  std::vector<std::unique_ptr<DevModule>> modules_;
  HttpServer* server_ = nullptr;
  RealtimeHub* realtime_ = nullptr;
  quint16 port_ = 0;
  QElapsedTimer uptime_;
  QList<Injection> injections_;
  QList<RecordedRequest> requests_;
  QList<quint64> requestSerials_;  // parallel to requests_, to set a status once answered
  quint64 nextSerial_ = 1;
  QByteArray logKey_;  // keys the digests that stand for secrets in the log
};

}  // namespace ostrim::dev
