/*
 * Runs an HTTP and websocket server over data held in memory and wires together the store,
 * sign-in, uploads, realtime hub and feature modules. A request passes the body-size gate, enters
 * onRequest(), is logged and matched against injected faults, and then reaches the router through
 * answer() or directly through route(). finishRecord() writes the final status back into the log
 * and emits the signal that tests wait on. The constructor builds all parts and routes, but
 * nothing listens, and no base address or demo data exists, until start() succeeds.
 */
#include "dev_backend.h"

#include "demo_seed.h"
#include "dev_auth.h"
#include "dev_http.h"
#include "dev_module.h"
#include "dev_realtime.h"
#include "dev_request_gate.h"
#include "dev_store.h"
#include "dev_uploads.h"
#include "dev_voice.h"

#include <QCryptographicHash>
#include <cmath>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace ostrim::dev {

namespace {

// Recorded and injected paths are those under "/api"; uploads and files keep theirs.
QString pathUnderApi(const QString& path) {
  // Dropping four characters keeps the slash: "/api/auth/refresh" becomes "/auth/refresh". A bare
  // "/api" has no trailing slash and stays as it is.
  return path.startsWith(QLatin1String("/api/")) ? path.mid(4) : path;
}

// The slash in the prefix matters: "/__test/x" is a control path, while "/__testing" is handled
// like an ordinary request.
bool isTestControlPath(const QString& path) {
  return path == u"/__test" || path.startsWith(QLatin1String("/__test/"));
}

// What the request log never holds as it came: body keys, headers and query items that
// carry a password or a token.
const QStringList kSecretKeys{"password", "current_password", "password_confirmation", "new_password",
                              "refresh_token", "access_token", "token"};
// Names are in lower case because the request's header map is keyed that way and recorded() looks
// them up by exact key.
const QList<QByteArray> kSecretHeaders{"authorization", "proxy-authorization", "cookie"};

}  // namespace

// The initialisers depend on the member order in the header: store_ must exist before auth_, and
// auth_ before uploads_, because each is handed a reference to the earlier one.
DevBackend::DevBackend(DevBackendOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      store_(std::make_unique<Store>()),
      auth_(std::make_unique<AuthService>(*store_, options_.accessTokenTtlMs,
                                          AuthService::SignInLimits{options_.signInWindowMs,
                                                                    options_.signInFailuresPerAccount,
                                                                    options_.signInFailuresPerAddress})),
      uploads_(std::make_unique<UploadStore>(*auth_, options_.uploadUrlTtlMs)),
      router_(std::make_unique<Router>()),
      testRouter_(std::make_unique<Router>()) {
  // The key is drawn anew for each backend, so digests can be compared within one instance but not
  // between two instances or across a restart.
  logKey_.resize(32);
  QRandomGenerator::system()->generate(logKey_.begin(), logKey_.end());
  server_ = new HttpServer(
      QStringLiteral("/socket/websocket"),
      [this](HttpRequest request, std::shared_ptr<Reply> reply) { onRequest(std::move(request), std::move(reply)); },
      this);
  realtime_ = new RealtimeHub(*store_, *auth_, options_.testControls, options_.maxFrameBytes, this);
  // The context takes the address of modules_ while that list is still empty, because the modules
  // need the context to be built. Its base URL also stays empty until start() knows the port.
  context_ = std::make_unique<DevContext>(DevContext{*store_, *auth_, *realtime_, *uploads_, options_, QUrl(), &modules_});
  modules_ = makeDevModules(*context_);
  // Ending a session must also end what hangs on it, so the hub closes its sockets and the voice
  // module drops its part. The callback captures this, which is why the destructor clears it.
  auth_->sessionEnded = [this](const QString& sessionId) {
    realtime_->closeSession(sessionId);
    context_->module<VoiceModule>().endSession(sessionId);
  };
  // The hub is created before the modules, since the context refers to it, so it can get their
  // list only now.
  realtime_->setModules(moduleList());
  // A websocket is admitted by the "token" item of its address, and refused when that token
  // belongs to no user. Full decoding turns percent-encoded characters back before the lookup.
  server_->setWebSocketGate([this](const QUrl& url) {
    return !auth_->userForAccessToken(QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded)).isEmpty();
  });
  // One signal can find several connections waiting, so the loop drains the queue. release() gives
  // up the smart pointer's ownership and leaves the socket with the hub.
  connect(server_, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
    while (server_->hasPendingWebSocketConnections()) realtime_->accept(server_->nextPendingWebSocketConnection().release());
  });
  connect(realtime_, &RealtimeHub::frameReceived, this, &DevBackend::frameReceived);
  connect(realtime_, &RealtimeHub::socketConnected, this, &DevBackend::socketConnected);
  connect(realtime_, &RealtimeHub::socketDisconnected, this, &DevBackend::socketDisconnected);
  // Routes come last because addRoutes() walks modules_, which must be filled by then.
  addRoutes();
  addTestControlRoutes();
}

// With the callback cleared, a session that ends during teardown cannot call into a hub or module
// that is already gone.
DevBackend::~DevBackend() {
  // Sockets and connections go first, while the data they refer to still exists.
  auth_->sessionEnded = nullptr;
  // Both objects are children of this QObject, but the base destructor would delete them only
  // after store_, auth_ and the other members had been destroyed. Deleting them here keeps that
  // data alive until they are finished.
  delete realtime_;
  delete server_;
  modules_.clear();
}

// The pointers are borrowed: modules_ keeps ownership, and they dangle once the backend is
// destroyed.
QList<DevModule*> DevBackend::moduleList() const {
  QList<DevModule*> list;
  for (const auto& m : modules_) list.append(m.get());
  return list;
}

bool DevBackend::start() {
  // A nonzero port marks a running server, so a second call changes nothing and does not seed
  // again. After a failed listen the port is still 0 and start() can be tried again.
  if (port_) return true;
  // The limit is picked from the target alone, before there is a parsed request. With the default
  // options a target under the upload prefix may carry 25 MiB and another one 2 MiB.
  auto* gate = new RequestGate([this](const QByteArray& target) {
    return target.startsWith(UploadStore::kUploadPrefix) ? options_.maxUploadBytes : options_.maxBodyBytes;
  });
  if (!gate->listen(options_.host, options_.port)) {
    // The gate was created without a parent and has not been bound yet, so nothing else would free
    // it.
    delete gate;
    return false;
  }
  server_->bind(gate);
  // With the option left at 0 the system picks the port, so the real one has to be read back from
  // the gate. Both base addresses below depend on it.
  port_ = gate->serverPort();
  uptime_.start();
  uploads_->setBaseUrl(baseUrl());
  context_->baseUrl = baseUrl();
  if (options_.demoData) {
    // One timestamp is shared by the common seed and the modules, so that seeded times are
    // relative to the same moment. The common seed runs first, which lets modules build on its
    // accounts.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    seedDemo(*store_, *auth_, *uploads_, now);
    for (const auto& m : modules_) m->seedDemo(now);
  }
  return true;
}

quint16 DevBackend::port() const { return port_; }

QUrl DevBackend::baseUrl() const {
  const QHostAddress& host = options_.host;
  QUrl url;
  url.setScheme("http");
  // Turns the address listened on into one a client can connect to: a wildcard address is no
  // destination, so it becomes the loopback address of its family. The IPv6 case is tested first
  // because isLoopback() is also true for "::1" and would yield the IPv4 address.
  if (host == QHostAddress::LocalHostIPv6 || host == QHostAddress::AnyIPv6)
    url.setHost("::1");
  else if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host.isLoopback())
    url.setHost("127.0.0.1");
  else
    url.setHost(host.toString());
  url.setPort(port_);
  return url;
}

QUrl DevBackend::apiBase() const {
  QUrl url = baseUrl();
  url.setPath("/api");
  return url;
}

QUrl DevBackend::websocketUrl() const {
  QUrl url = baseUrl();
  url.setScheme("ws");
  url.setPath("/socket/websocket");
  return url;
}

QList<DevBackend::Account> DevBackend::demoAccounts() const { return demoAccountList(); }

DevBackend::Account DevBackend::createUser(const QString& email, const QString& username, const QString& password,
                                           const QString& displayName) {
  // Either clash is enough to refuse, and it is checked before anything is created, so a refused
  // call leaves the store unchanged.
  if (!store_->userIdByEmail(email).isEmpty() || !store_->userIdByUsername(username).isEmpty()) return {};
  const QString id = auth_->createAccount(email, username, password, displayName);
  // The display name is read back from the store instead of being echoed, so the result shows what
  // the account really holds.
  return {id, email, username, password, store_->users.value(id).value("display_name").toString()};
}

Store& DevBackend::store() { return *store_; }

void DevBackend::expireAccessTokens() { auth_->expireAccessTokens(); }
void DevBackend::revokeRefreshTokens() { auth_->revokeRefreshTokens(); }
void DevBackend::dropAllSockets() { realtime_->dropAll(); }
// Injections are kept in order and onRequest() takes the first match, so of two that fit the same
// request the earlier one is used up first.
void DevBackend::inject(const Injection& injection) { injections_.append(injection); }
void DevBackend::clearInjections() { injections_.clear(); }
void DevBackend::refuseJoins(const QString& topic, bool refuse) { realtime_->refuseJoins(topic, refuse); }
void DevBackend::publish(const QString& topic, const QString& event, const QJsonObject& payload) {
  realtime_->publish(topic, event, payload);
}

// Computes an HMAC-SHA-256 under logKey_ and keeps 24 hex digits, which is 96 bits. A test can
// pass a token it knows and compare the text with a logged request.
QString DevBackend::logged(const QString& secret) const {
  const QByteArray digest =
      QMessageAuthenticationCode::hash(secret.toUtf8(), logKey_, QCryptographicHash::Sha256).toHex().left(24);
  return QStringLiteral("<secret %1>").arg(QString::fromLatin1(digest));
}

RecordedRequest DevBackend::recorded(const HttpRequest& request) const {
  auto hidden = [this](const QByteArray& value) {
    // A scheme before the credential stays readable: "Bearer <secret …>".
    const qsizetype space = value.indexOf(' ');
    const QByteArray scheme = space > 0 ? value.left(space + 1) : QByteArray();
    // For "Bearer abc" the space is at index 6, so the seven characters "Bearer " stay and "abc"
    // alone is digested. The result therefore ends in the same text as logged("abc"). A value
    // without a space is digested whole.
    return scheme + logged(QString::fromLatin1(value.mid(scheme.size()))).toLatin1();
  };
  RecordedRequest r{request.method, pathUnderApi(loggedPath(request.path)), request.query, {}, request.jsonValue(),
                    request.headers, 0};
  for (const QByteArray& name : kSecretHeaders)
    if (r.headers.contains(name)) r.headers.insert(name, hidden(r.headers.value(name)));
  // Copied only after the headers were rewritten, so this field holds the digest and not the
  // credential.
  r.authorization = r.headers.value("authorization");
  for (const QString& key : kSecretKeys) {
    // When a key is repeated, its first value is digested and all its items are removed, so one
    // item remains, at the end of the query.
    if (r.query.hasQueryItem(key)) {
      const QString value = r.query.queryItemValue(key, QUrl::FullyDecoded);
      r.query.removeAllQueryItems(key);
      r.query.addQueryItem(key, logged(value));
    }
  }
  if (r.body.isObject()) {
    // toObject() returns a copy, so the edited object has to be assigned back to r.body below.
    QJsonObject body = r.body.toObject();
    for (const QString& key : kSecretKeys)
      if (body.value(key).isString()) body.insert(key, logged(body.value(key).toString()));
    r.body = body;
  }
  return r;
}

QList<RecordedRequest> DevBackend::requests() const { return requests_; }

// The two lists are matched by index and must be emptied together. A request still waiting for its
// answer then finds no entry to update, but its signal is still emitted.
void DevBackend::clearRequests() {
  requests_.clear();
  requestSerials_.clear();
}

// The path test is a substring match: "/auth" counts both "/auth/login" and "/auth/refresh". An
// empty method or path matches everything.
int DevBackend::count(const QString& method, const QString& pathContains) const {
  int n = 0;
  for (const RecordedRequest& request : requests_)
    if ((method.isEmpty() || request.method.compare(method, Qt::CaseInsensitive) == 0) &&
        request.path.contains(pathContains))
      ++n;
  return n;
}

int DevBackend::socketCount() const { return realtime_->socketCount(); }
QStringList DevBackend::joinedTopics() const { return realtime_->joinedTopics(); }
QList<QJsonArray> DevBackend::receivedFrames() const { return realtime_->receivedFrames(); }
QStringList DevBackend::passwordResetRequests() const { return auth_->passwordResetRequests(); }

void DevBackend::onRequest(HttpRequest request, std::shared_ptr<Reply> reply) {
  // Control requests leave here, so they are neither logged for tests, nor delayed or failed by
  // injections, nor announced by requestHandled. With the controls disabled they get the same 404
  // as an unknown path.
  if (isTestControlPath(request.path)) {
    const HttpResponse response = options_.testControls
                                      ? testRouter_->dispatch(request).value_or(HttpResponse::error(404, "Not found"))
                                      : HttpResponse::error(404, "Not found");
    reply->send(response);
    qCInfo(lcDevBackend).noquote() << request.method << request.path << response.status;
    return;
  }

  const QString path = pathUnderApi(request.path);
  // The serial identifies a request across a delayed answer. A list index would not do, because
  // clearRequests() can empty the log in the meantime.
  const quint64 serial = nextSerial_++;
  if (options_.testControls) {
    requests_.append(recorded(request));
    requestSerials_.append(serial);
  }

  std::optional<Injection> injection;
  for (auto it = injections_.begin(); it != injections_.end(); ++it) {
    if ((it->method.isEmpty() || it->method.compare(request.method, Qt::CaseInsensitive) == 0) &&
        path.contains(it->pathContains)) {
      // The injection is copied before its entry may be erased, and the loop stops at once because
      // erasing invalidates the iterator. With count 2, the first match leaves 1 and the second
      // reaches 0 and removes it.
      injection = *it;
      if (--it->count <= 0) injections_.erase(it);
      break;
    }
  }
  // Only a pass-through injection can be answered early. If a status or a dropped connection is
  // injected there is no real answer to prepare, and the plain delay below applies.
  if (injection && injection->delayMs > 0 && injection->answerFirst && injection->status == 0 &&
      !injection->dropConnection) {
    HttpRequest routed = request;
    // The handler runs now, so its changes to the store take effect before the client hears of
    // them.
    const HttpResponse response = route(routed);
    // The lambda shares ownership of the reply to keep it alive during the wait. Passing this as
    // context cancels the timer if the backend is destroyed first.
    QTimer::singleShot(injection->delayMs, this, [this, method = request.method, path = request.path, reply, serial,
                                                  response] {
      reply->send(response);
      qCInfo(lcDevBackend).noquote() << method << loggedPath(path) << response.status;
      finishRecord(serial, method, pathUnderApi(loggedPath(path)), response.status);
    });
    return;
  }
  if (injection && injection->delayMs > 0) {
    // Request and injection are captured by value because the locals, and perhaps the list entry,
    // are gone when the timer fires. Here the handler runs after the delay and sees the data as it
    // is then.
    QTimer::singleShot(injection->delayMs, this, [this, request = std::move(request), reply, serial, injection] {
      answer(request, reply, &*injection, serial);
    });
    return;
  }
  answer(request, reply, injection ? &*injection : nullptr, serial);
}

// An injection with status 0 goes to the router just as a null one does. A dropped connection
// leaves status at 0, which the log and the signal use to mean that no answer was sent.
void DevBackend::answer(const HttpRequest& request, const std::shared_ptr<Reply>& reply, const Injection* injection,
                        quint64 serial) {
  int status = 0;
  if (injection && injection->dropConnection) {
    reply->drop();
  } else {
    HttpResponse response;
    if (injection && injection->status != 0) {
      response.status = injection->status;
      response.body = injection->body;
      response.contentType = injection->contentType;
    } else {
      // Routing needs a request it may modify, so it works on a copy and the caller's request
      // stays as it came for the log line.
      HttpRequest routed = request;
      response = route(routed);
    }
    reply->send(response);
    status = response.status;
  }
  if (status)
    qCInfo(lcDevBackend).noquote() << request.method << loggedPath(request.path) << status;
  else
    qCInfo(lcDevBackend).noquote() << request.method << loggedPath(request.path) << "dropped";
  finishRecord(serial, request.method, pathUnderApi(loggedPath(request.path)), status);
}

void DevBackend::finishRecord(quint64 serial, const QString& method, const QString& path, int status) {
  // The search starts at the end because the request being finished is usually among the latest.
  // Without test controls the lists are empty and only the signal goes out.
  for (qsizetype i = requestSerials_.size() - 1; i >= 0; --i) {
    if (requestSerials_[i] == serial) {
      requests_[i].status = status;
      break;
    }
  }
  Q_EMIT requestHandled(method, path, status);
}

HttpResponse DevBackend::route(HttpRequest& request) {
  // The router returns no value when no route matches, and that becomes the 404.
  return router_->dispatch(request).value_or(HttpResponse::error(404, "Not found"));
}

void DevBackend::addRoutes() {
  auth_->addRoutes(*router_);
  // The hook keeps a copy of the upload for tests, each one replacing the last. Without test
  // controls it returns early, so uploaded bodies are not held a second time.
  uploads_->addRoutes(*router_, [this](const HttpRequest& request) {
    if (!options_.testControls) return;
    lastUploadContentType = QString::fromUtf8(request.header("content-type"));
    lastUploadBody = request.body;
    lastUploadHeaders = request.headers;
  });
  router_->add("GET", "/api/status", [this](const HttpRequest&) { return HttpResponse::json(statusReport()); });
  for (const auto& m : modules_) m->addRoutes(*router_);
}

void DevBackend::keepSessionsIn(const QString& path) { auth_->keepSessionsIn(path); }

QJsonObject DevBackend::statusReport() const {
  auto component = [](const char* key, const char* label, const char* status, const QJsonValue& latency,
                      const QString& detail) {
    return QJsonObject{{"key", QLatin1String(key)},
                       {"label", QLatin1String(label)},
                       {"status", QLatin1String(status)},
                       {"latency_ms", latency},
                       {"detail", detail}};
  };
  // Each part's latency is what its own answer took here, measured now.
  QElapsedTimer clock;
  // Gives the result together with milliseconds rounded to two decimals: 1,234,567 ns divided by
  // 10,000 rounds to 123, and divided by 100 gives 1.23.
  const auto timed = [&clock](auto&& work) {
    clock.start();
    auto result = work();
    return std::pair{result, std::round(clock.nsecsElapsed() / 1e4) / 100.0};
  };
  const auto [apiDetail, apiMs] = timed([this] {
    return QStringLiteral("In-memory store: %1 users, %2 servers, %3 messages")
        .arg(store_->users.size())
        .arg(store_->servers.size())
        .arg(store_->messages.size());
  });
  const auto [realtimeDetail, realtimeMs] =
      timed([this] { return QStringLiteral("%1 open sockets").arg(realtime_->socketCount()); });
  const auto [storageDetail, storageMs] =
      timed([this] { return QStringLiteral("%1 files held in memory").arg(uploads_->fileCount()); });
  const VoiceModule& voice = context_->module<VoiceModule>();
  QJsonObject voiceComponent;
  // Voice has three outcomes: no server configured, a probe that answered, and a probe that gave
  // no time. Only the second has a latency; the others send null so that a missing measurement is
  // not read as 0 ms.
  if (!voice.isConfigured()) {
    voiceComponent = component("voice", "Voice and screen share", "unconfigured", QJsonValue::Null,
                               QStringLiteral("No media server is configured for the local backend"));
  } else if (const std::optional<double> ms = voice.probeMs()) {
    voiceComponent = component("voice", "Voice and screen share", "ok", std::round(*ms * 100) / 100.0,
                               QStringLiteral("Voice server at %1").arg(voice.url()));
  } else {
    voiceComponent = component("voice", "Voice and screen share", "down", QJsonValue::Null,
                               QStringLiteral("The voice server at %1 does not answer").arg(voice.url()));
  }
  const QJsonArray components{
      component("api", "REST API", "ok", apiMs, apiDetail),
      component("realtime", "Realtime gateway", "ok", realtimeMs, realtimeDetail),
      component("storage", "File storage", "ok", storageMs, storageDetail),
      voiceComponent,
  };
  // The top-level status is fixed, so voice trouble shows only in its component. The integer
  // division cuts uptime to whole seconds, 59,999 ms giving 59, and before start() the timer is
  // invalid and 0 is reported.
  return {{"status", "ok"},
          {"version", "0.1.0-dev"},
          {"uptime_seconds", uptime_.isValid() ? uptime_.elapsed() / 1000 : 0},
          {"users", QJsonObject{{"online", realtime_->onlineUserCount()}, {"total", store_->users.size()}}},
          {"components", components}};
}

}  // namespace ostrim::dev
