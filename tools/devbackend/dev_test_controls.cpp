// The test controls over HTTP under "/__test", for tests that drive a backend
// running in another process (ostrim-devbackend --test-controls).

#include "dev_backend.h"
#include "dev_http.h"
#include "dev_module.h"

#include <QJsonDocument>

namespace ostrim::dev {

namespace {

// Keys as the fields of Injection are named; the snake_case spellings are accepted too.
QJsonValue pick(const QJsonObject& object, const char* camel, const char* snake) {
  // An absent key reads as undefined while an explicit null does not, so {"delayMs": null,
  // "delay_ms": 50} yields the null, and the delay ends up as 0 instead of 50.
  const QJsonValue value = object.value(QLatin1String(camel));
  return value.isUndefined() ? object.value(QLatin1String(snake)) : value;
}

// Nothing in the JSON is refused: a field that is missing or of the wrong type falls back. "count"
// and "status" fall back to the defaults Injection already holds, so {"count": "3"}, a string,
// leaves the count untouched.
Injection injectionFromJson(const QJsonObject& json) {
  Injection injection;
  injection.method = json.value("method").toString();
  injection.pathContains = pick(json, "pathContains", "path_contains").toString();
  injection.count = json.value("count").toInt(injection.count);
  injection.status = json.value("status").toInt(injection.status);
  // A string goes out byte for byte, which lets a test answer with malformed JSON; an object or
  // array is written as compact JSON. A number, a boolean, null or no body at all leaves
  // Injection's own default in place.
  const QJsonValue body = json.value("body");
  if (body.isString())
    injection.body = body.toString().toUtf8();
  else if (body.isObject())
    injection.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
  else if (body.isArray())
    injection.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
  // Converted only when it is a string, since a plain toString() would replace the default with an
  // empty type.
  const QJsonValue contentType = pick(json, "contentType", "content_type");
  if (contentType.isString()) injection.contentType = contentType.toString().toUtf8();
  injection.delayMs = pick(json, "delayMs", "delay_ms").toInt(0);
  injection.dropConnection = pick(json, "dropConnection", "drop_connection").toBool(false);
  injection.answerFirst = pick(json, "answerFirst", "answer_first").toBool(false);
  return injection;
}

// The headers become one object, so if a name occurred twice the value visited last would replace
// the earlier one.
QJsonObject toJson(const RecordedRequest& request) {
  QJsonObject headers;
  for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
    headers.insert(QString::fromLatin1(it.key()), QString::fromLatin1(it.value()));
  // Putting an undefined value into a QJsonObject leaves its key out, so a request without a JSON
  // body is given null and "body" is present in each entry.
  return {{"method", request.method},
          {"path", request.path},
          {"query", request.query.toString(QUrl::FullyDecoded)},
          {"authorization", QString::fromLatin1(request.authorization)},
          {"body", request.body.isUndefined() ? QJsonValue(QJsonValue::Null) : request.body},
          {"headers", headers},
          {"status", request.status}};
}

const QJsonObject kOk{{"ok", true}};

}  // namespace

// The router behind testRouter_ must exist before this runs, and the handlers capture `this`, so
// the backend has to outlive them.
void DevBackend::addTestControlRoutes() {
  Router& r = *testRouter_;
  // Turns a control without arguments into a handler that ignores the request and answers only
  // once the control has run. `run` is captured by copy, because the parameter is gone when
  // action() returns.
  auto action = [](std::function<void()> run) {
    return [run](const HttpRequest&) {
      run();
      return HttpResponse::json(kOk);
    };
  };
  r.add("POST", "/__test/expire-tokens", action([this] { expireAccessTokens(); }));
  r.add("POST", "/__test/revoke-refresh-tokens", action([this] { revokeRefreshTokens(); }));
  r.add("POST", "/__test/drop-sockets", action([this] { dropAllSockets(); }));
  r.add("POST", "/__test/clear-injections", action([this] { clearInjections(); }));
  r.add("POST", "/__test/clear-requests", action([this] { clearRequests(); }));

  // An unreadable body is refused here, but an empty object is accepted and injects whatever
  // Injection's defaults describe.
  r.add("POST", "/__test/inject", [this](const HttpRequest& request) {
    const auto body = request.jsonObject();
    if (!body) return HttpResponse::error(400, "Expected a JSON object.");
    inject(injectionFromJson(*body));
    return HttpResponse::json(kOk);
  });
  r.add("POST", "/__test/publish", [this](const HttpRequest& request) {
    // A body that is no JSON object becomes an empty one, so it fails the check for the two
    // strings and gets the same 400 as a missing field.
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    if (!body.value("topic").isString() || !body.value("event").isString())
      return HttpResponse::error(400, "\"topic\" and \"event\" are required.");
    // A missing "payload", or one that is not an object, is published as an empty object.
    publish(body.value("topic").toString(), body.value("event").toString(), body.value("payload").toObject());
    return HttpResponse::json(kOk);
  });
  r.add("POST", "/__test/refuse-join", [this](const HttpRequest& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    if (!body.value("topic").isString()) return HttpResponse::error(400, "\"topic\" is required.");
    // Refusing is the default, so {"topic": "x"} alone refuses joins and {"refuse": false} has to
    // be given to pass false.
    refuseJoins(body.value("topic").toString(), body.value("refuse").toBool(true));
    return HttpResponse::json(kOk);
  });
  r.add("POST", "/__test/users", [this](const HttpRequest& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    // Missing fields reach createUser() as empty strings; nothing is checked before the call.
    const Account account = createUser(body.value("email").toString(), body.value("username").toString(),
                                       body.value("password").toString(), body.value("display_name").toString());
    // An empty id is how a refused account is recognised here, so it must be tested before the
    // fields are used.
    if (account.id.isEmpty()) return HttpResponse::error(409, "E-mail address or user name already taken.");
    return HttpResponse::json(QJsonObject{{"id", account.id},
                                          {"email", account.email},
                                          {"username", account.username},
                                          {"display_name", account.displayName}},
                              201);
  });

  r.add("GET", "/__test/requests", [this](const HttpRequest&) {
    QJsonArray list;
    for (const RecordedRequest& request : requests_) list.append(toJson(request));
    return HttpResponse::json(QJsonObject{{"requests", list}});
  });
  r.add("GET", "/__test/sockets", [this](const HttpRequest&) {
    QJsonArray frames;
    for (const QJsonArray& frame : receivedFrames()) frames.append(frame);
    return HttpResponse::json(QJsonObject{{"count", socketCount()},
                                          {"topics", QJsonArray::fromStringList(joinedTopics())},
                                          {"frames", frames}});
  });
  // Modules add their own controls to the same router, such as "/__test/updates" of the updates
  // module, so the module list has to be filled before this method is called.
  for (DevModule* m : moduleList()) m->addTestRoutes(*testRouter_);
}

}  // namespace ostrim::dev
