/*
 * Answers the account endpoints of the development backend: registration, sign-in, token refresh,
 * sign-out, reset requests and the current user. User objects go into the shared store, while
 * password hashes, sessions, tokens and failure times stay in hashes of the service itself. A
 * sign-in passes through the failure limits and the password check, then opens a session and
 * issues a token pair; a later request is traced from its bearer token to the session and from
 * there to the user. Changes to sessions or refresh tokens are written to the sessions file once
 * keepSessionsIn has named one.
 */
#include "dev_auth.h"

#include "dev_http.h"
#include "dev_store.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QDateTime>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace ostrim::dev {

namespace {

// A development server: enough iterations to be a real key derivation, few enough
// that seeding the demo accounts keeps every test's start-up quick.
constexpr int kPbkdf2Iterations = 10000;

// Fills the array from the operating system's random source. The bytes start uninitialised because
// generate overwrites the whole range.
QByteArray randomBytes(int count) {
  QByteArray bytes(count, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return bytes;
}

// Repeats exactly for the same password and salt, which is what lets checkPassword compare
// results. The hashes live only in memory and are never written to the sessions file, so a changed
// iteration count leaves no stored hash behind that stops matching.
QByteArray derive(const QString& password, const QByteArray& salt) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                            kPbkdf2Iterations, 32);
}

// Goes through all the bytes even after a mismatch, so the time taken does not tell how many
// leading bytes agreed. The early return depends only on the lengths, and derived hashes are 32
// bytes long.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // A differing pair leaves at least one bit set for good: 0x41 against 0x43 adds 0x02, and later
  // equal bytes cannot clear it.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Gives an empty string when the header is absent or has another scheme; the prefix is compared
// with its case. An empty token matches no issued one, so callers need no separate check.
QString bearerToken(const HttpRequest& request) {
  const QByteArray header = request.header("authorization");
  return header.startsWith("Bearer ") ? QString::fromLatin1(header.mid(7).trimmed()) : QString();
}

QString capitalised(const QString& field) { return field.left(1).toUpper() + field.mid(1); }

// The first failing rule of each field, in the form "details" carries them.
QJsonObject registrationErrors(const Store& store, const QJsonObject& body) {
  // Values that are missing or not strings read as empty and fail as blank. E-mail address and
  // username are judged trimmed, the password as typed, so its spaces count towards the 8
  // characters. Each chain asks the store last, once the value is well formed.
  static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
  static const QRegularExpression usernamePattern(QStringLiteral("^[a-zA-Z0-9_]+$"));
  const QString email = body.value("email").toString().trimmed();
  const QString username = body.value("username").toString().trimmed();
  const QString password = body.value("password").toString();

  QJsonObject details;
  auto fail = [&](const char* field, const QString& message) {
    if (!details.contains(QLatin1String(field))) details.insert(QLatin1String(field), QJsonArray{message});
  };
  if (email.isEmpty()) fail("email", "can't be blank");
  else if (!emailPattern.match(email).hasMatch()) fail("email", "has invalid format");
  else if (!store.userIdByEmail(email).isEmpty()) fail("email", "has already been taken");

  if (username.isEmpty()) fail("username", "can't be blank");
  else if (username.size() < 3) fail("username", "should be at least 3 character(s)");
  else if (username.size() > 32) fail("username", "should be at most 32 character(s)");
  else if (!usernamePattern.match(username).hasMatch()) fail("username", "has invalid format");
  else if (!store.userIdByUsername(username).isEmpty()) fail("username", "has already been taken");

  if (password.isEmpty()) fail("password", "can't be blank");
  else if (password.size() < 8) fail("password", "should be at least 8 character(s)");
  return details;
}

QJsonObject sessionAnswer(const AuthService::Tokens& tokens, const QJsonObject& user) {
  return {{"access_token", tokens.access}, {"refresh_token", tokens.refresh}, {"user", user}};
}

}  // namespace

QString randomToken() {
  // 32 bytes make 44 base64 characters, the last of them padding, so a token is 43 characters
  // long.
  return QString::fromLatin1(randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

AuthService::AuthService(Store& store, int accessTokenTtlMs, SignInLimits limits)
    : store_(store), accessTokenTtlMs_(accessTokenTtlMs), limits_(limits) {
  // Token expiry and the times of failed sign-ins are both measured on this timer, so it has to
  // run before the first token is issued. Being an elapsed timer, it is not meant to follow
  // changes of the wall clock.
  clock_.start();
}

// Checks none of the registration rules; the register route does that before calling. A caller
// that needs a known id passes one, otherwise an id is generated.
QString AuthService::createAccount(const QString& email, const QString& username, const QString& password,
                                   const QString& displayName, const QString& id) {
  const QString userId = id.isEmpty() ? Store::newId() : id;
  store_.users.insert(userId, QJsonObject{
                                  {"id", userId},
                                  {"username", username},
                                  {"email", email},
                                  {"display_name", displayName.isEmpty() ? username : displayName},
                                  {"avatar_url", QJsonValue::Null},
                                  {"status_text", QJsonValue::Null},
                                  {"status", 1},
                                  {"last_seen_at", QJsonValue::Null},
                                  {"created_at", Store::isoTime(QDateTime::currentDateTimeUtc())},
                              });
  // The salt and hash stay out of the user object, because that object is sent to clients as it is
  // by sign-in, registration and "/api/users/me".
  const QByteArray salt = randomBytes(16);
  credentials_.insert(userId, {salt, derive(password, salt)});
  return userId;
}

bool AuthService::checkPassword(const QString& userId, const QString& password) const {
  const auto it = credentials_.constFind(userId);
  if (it == credentials_.cend()) return false;
  return constantTimeEquals(derive(password, it->salt), it->hash);
}

QString AuthService::userForAccessToken(const QString& token) const {
  const auto it = accessTokens_.constFind(token);
  // A token is refused from the very millisecond it expires: with a lifetime of 60000, one issued
  // at 5000 works at 64999 and no longer at 65000.
  if (it == accessTokens_.cend() || it->expiresAtMs <= clock_.elapsed()) return {};
  return sessionUsers_.value(it->sessionId);
}

// Goes through userForAccessToken first, so that an expired token still in the hash yields no
// session.
QString AuthService::sessionOfAccessToken(const QString& token) const {
  return userForAccessToken(token).isEmpty() ? QString() : accessTokens_.value(token).sessionId;
}

QString AuthService::userForRequest(const HttpRequest& request) const {
  return userForAccessToken(bearerToken(request));
}

QString AuthService::sessionForRequest(const HttpRequest& request) const {
  return sessionOfAccessToken(bearerToken(request));
}

// Needs a request whose access token is still valid, since both the session and the user come from
// it. The old password is not asked for here; tryPassword serves that.
AuthService::Tokens AuthService::changePassword(const HttpRequest& request, const QString& password) {
  const QString sessionId = sessionForRequest(request);
  const QString userId = sessionUsers_.value(sessionId);
  const QByteArray salt = randomBytes(16);
  credentials_.insert(userId, {salt, derive(password, salt)});
  // Whoever else is signed in with the old password is signed out...
  QStringList others;
  // The ids are collected first because endSession removes entries from sessionUsers_, which must
  // not happen while it is being iterated.
  for (auto it = sessionUsers_.cbegin(); it != sessionUsers_.cend(); ++it)
    if (it.value() == userId && it.key() != sessionId) others << it.key();
  for (const QString& other : others) endSession(other);
  // ...and this session goes on with a new pair.
  refreshTokens_.removeIf([&](auto it) { return it.value() == sessionId; });
  // The old tokens have to go before issue adds the new pair, or the new pair would be removed
  // with them. The sessionUsers_ entry stays, so the session keeps its id and sessionEnded is not
  // called for it.
  accessTokens_.removeIf([&](auto it) { return it.value().sessionId == sessionId; });
  keptRefresh_.removeIf([&](auto it) { return it.value() == sessionId; });
  return issue(sessionId);
}

AuthService::Tokens AuthService::openSession(const QString& userId) {
  const QString sessionId = Store::newId();
  // The session must be registered before issue saves the file: on loading, a refresh token whose
  // session is not listed is dropped.
  sessionUsers_.insert(sessionId, userId);
  return issue(sessionId);
}

// Adds a pair without retiring earlier ones, which is left to the caller. After a refresh, the
// session's older access tokens therefore work until they expire.
AuthService::Tokens AuthService::issue(const QString& sessionId) {
  const Tokens tokens{randomToken(), randomToken()};
  accessTokens_.insert(tokens.access, {sessionId, clock_.elapsed() + accessTokenTtlMs_});
  refreshTokens_.insert(tokens.refresh, sessionId);
  saveSessions();
  return tokens;
}

void AuthService::endSession(const QString& sessionId) {
  sessionUsers_.remove(sessionId);
  refreshTokens_.removeIf([&](auto it) { return it.value() == sessionId; });
  accessTokens_.removeIf([&](auto it) { return it.value().sessionId == sessionId; });
  keptRefresh_.removeIf([&](auto it) { return it.value() == sessionId; });
  saveSessions();
  // Called last, so a handler that looks the session up already finds it gone and its tokens
  // refused.
  if (sessionEnded) sessionEnded(sessionId);
}

namespace {

// How long until fewer than `limit` of these failures lie within the window; prunes the rest.
qint64 waitAfter(QList<qint64>& failures, int limit, qint64 windowMs, qint64 now) {
  // A failure exactly windowMs old no longer counts. What remains is in ascending order, since
  // times are appended as the clock advances.
  failures.removeIf([&](qint64 at) { return at <= now - windowMs; });
  if (limit <= 0 || failures.size() < limit) return 0;
  // The wait ends when the limit-th newest failure leaves the window. With limit 5, a window of
  // 60000 and failures at 1000, 2000, 3000, 4000 and 5000, the answer at 10000 is 1000 + 60000 -
  // 10000 = 51000 ms. A limit of 0 or less turns the check off.
  return failures.at(failures.size() - limit) + windowMs - now;
}

}  // namespace

AuthService::Attempt AuthService::attempt(const QString& account, const QString& userId, const QString& password,
                                          const QString& address) {
  // A held-back attempt returns before the password is checked and is not counted as a failure, so
  // retrying early does not lengthen the wait.
  if (const qint64 waitMs = signInWaitMs(account, address); waitMs > 0) return {false, waitMs};
  // An empty user id, meaning no account was found, counts as a failure like a wrong password.
  // Success clears only the account's failures; those of the address remain until they age out.
  const bool right = !userId.isEmpty() && checkPassword(userId, password);
  if (right)
    failedByAccount_.remove(account);
  else
    countFailedSignIn(account, address);
  return {right, 0};
}

// Uses the user id as the account key, just as sign-in does for a known address, so both share one
// count: three failed sign-ins and two failed tries here reach the default limit of five.
AuthService::Attempt AuthService::tryPassword(const QString& userId, const QString& password, const QString& address) {
  return attempt(userId, userId, password, address);
}

HttpResponse AuthService::heldBack(qint64 waitMs, const QString& what) {
  // Rounds up, so a client that waits the stated time is not early: 1 ms becomes 1 second and 1001
  // ms becomes 2.
  const qint64 seconds = (waitMs + 999) / 1000;
  HttpResponse refused = HttpResponse::error(
      429, QStringLiteral("Too many failed %1 attempts. Try again in %2.")
               .arg(what, seconds == 1 ? QStringLiteral("a second") : QStringLiteral("%1 seconds").arg(seconds)));
  refused.headers.append({"Retry-After", QByteArray::number(seconds)});
  return refused;
}

qint64 AuthService::signInWaitMs(const QString& account, const QString& address) {
  const qint64 now = clock_.elapsed();
  qint64 wait = 0;
  for (auto [failures, key, limit] : {std::tuple{&failedByAccount_, account, limits_.perAccount},
                                      std::tuple{&failedByAddress_, address, limits_.perAddress}}) {
    const auto it = failures->find(key);
    if (it == failures->end()) continue;
    // Both limits have to be clear, so the longer wait wins. waitAfter prunes the list in place,
    // and a list left empty is erased below.
    wait = std::max(wait, waitAfter(*it, limit, limits_.windowMs, now));
    if (it->isEmpty()) failures->erase(it);
  }
  return wait;
}

void AuthService::countFailedSignIn(const QString& account, const QString& address) {
  const qint64 now = clock_.elapsed();
  for (auto* failures : {&failedByAccount_, &failedByAddress_}) {
    // Addresses that have not failed within the window are forgotten, so that a spray of
    // made-up e-mail addresses holds no more than a window's worth.
    if (failures->size() > 1000)
      failures->removeIf([&](auto it) {
        // Called only for its pruning: with a limit of 0 the result is always 0.
        waitAfter(it.value(), 0, limits_.windowMs, now);
        return it.value().isEmpty();
      });
  }
  failedByAccount_[account].append(now);
  failedByAddress_[address].append(now);
}

// Leaves sessions and refresh tokens alone, so a client can still get a new pair through a
// refresh.
void AuthService::expireAccessTokens() { accessTokens_.clear(); }

// Sessions and their access tokens stay valid until those expire; after that the client has to
// sign in again.
void AuthService::revokeRefreshTokens() {
  refreshTokens_.clear();
  keptRefresh_.clear();
  saveSessions();
}

namespace {
// Unsalted, unlike the password hashes, because a presented token must be found by its hash alone
// as a key of keptRefresh_.
QByteArray tokenHash(const QString& token) {
  return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}
}  // namespace

// Call this after the accounts have been created: a saved session is restored only if its user id
// is in the store by then. A missing or unparsable file restores nothing, but the path is kept for
// later saves. Access tokens are not saved, so a returning client begins with a refresh.
void AuthService::keepSessionsIn(const QString& path) {
  sessionsFile_ = path;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QJsonObject kept = QJsonDocument::fromJson(file.readAll()).object();
  const QJsonObject sessions = kept.value("sessions").toObject();
  for (auto it = sessions.begin(); it != sessions.end(); ++it)
    if (store_.users.contains(it.value().toString())) sessionUsers_.insert(it.key(), it.value().toString());
  // Read after the sessions, since each hash is accepted only if its session was restored above.
  const QJsonObject refresh = kept.value("refresh").toObject();
  for (auto it = refresh.begin(); it != refresh.end(); ++it)
    if (sessionUsers_.contains(it.value().toString())) keptRefresh_.insert(it.key().toLatin1(), it.value().toString());
}

void AuthService::saveSessions() const {
  if (sessionsFile_.isEmpty()) return;
  QJsonObject sessions, refresh;
  for (auto it = sessionUsers_.cbegin(); it != sessionUsers_.cend(); ++it) sessions.insert(it.key(), it.value());
  for (auto it = refreshTokens_.cbegin(); it != refreshTokens_.cend(); ++it)
    refresh.insert(QString::fromLatin1(tokenHash(it.key())), it.value());
  // Hashes from an earlier run that have not been used yet are written again, otherwise a second
  // restart would lose them.
  for (auto it = keptRefresh_.cbegin(); it != keptRefresh_.cend(); ++it)
    refresh.insert(QString::fromLatin1(it.key()), it.value());
  // QSaveFile replaces the old file only on commit, so a failed write leaves the previous sessions
  // in place. Access is narrowed to the owner before any content is written.
  QSaveFile file(sessionsFile_);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(QJsonDocument(QJsonObject{{"sessions", sessions}, {"refresh", refresh}}).toJson(QJsonDocument::Compact));
  file.commit();
}

// The handlers capture this, so the service must outlive the router's use of them.
void AuthService::addRoutes(Router& router) {
  router.add("POST", "/api/auth/login", [this](const HttpRequest& request) {
    // A body that is not a JSON object is treated as an empty one and ends in the 400 below.
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString email = body.value("email").toString().trimmed();
    const QString password = body.value("password").toString();
    if (email.isEmpty() || password.isEmpty())
      return HttpResponse::error(400, "Email and password are required.");
    // A burst of failures for one account, or from one address, holds its sign-ins back
    // for a while, the right password included: guessing gets no further meanwhile. The
    // account is the one the e-mail address finds, however it is spelt (the lookup folds case, so
    // "ALICE@" and "alice@" with a long s find the same one); an e-mail address that finds none is
    // kept in its folded form.
    const QString userId = store_.userIdByEmail(email);
    const QString account = userId.isEmpty() ? QStringLiteral("address:") + email.toCaseFolded() : userId;
    const Attempt tried = attempt(account, userId, password, request.peer.toString());
    if (tried.waitMs > 0) return heldBack(tried.waitMs, QStringLiteral("sign-in"));
    if (!tried.right) return HttpResponse::error(401, "Invalid email or password.");
    return HttpResponse::json(sessionAnswer(openSession(userId), store_.users.value(userId)));
  });

  router.add("POST", "/api/auth/register", [this](const HttpRequest& request) {
    const auto body = request.jsonObject();
    if (!body) return HttpResponse::error(400, "Expected a JSON object.");
    const QJsonObject details = registrationErrors(store_, *body);
    if (!details.isEmpty()) {
      // QJsonObject keeps its keys sorted, so when several fields fail the message names email
      // first, then password, then username, as in "Username should be at least 3 character(s).";
      // the details still carry them all.
      const QString field = details.begin().key();
      return HttpResponse::error(
          422, capitalised(field) + " " + details.begin()->toArray().first().toString() + ".", details);
    }
    const QString userId = createAccount(body->value("email").toString().trimmed(),
                                         body->value("username").toString().trimmed(),
                                         body->value("password").toString(), {});
    return HttpResponse::json(sessionAnswer(openSession(userId), store_.users.value(userId)), 201);
  });

  router.add("POST", "/api/auth/refresh", [this](const HttpRequest& request) {
    const QString token = request.jsonObject().value_or(QJsonObject{}).value("refresh_token").toString();
    // Rotation: the presented token is spent, the session continues with a new pair.
    QString sessionId;
    if (const auto it = refreshTokens_.constFind(token); !token.isEmpty() && it != refreshTokens_.cend()) {
      // The session id is copied out before the erase, which invalidates the iterator.
      sessionId = it.value();
      refreshTokens_.erase(it);
    } else if (!token.isEmpty()) {
      // A token from an earlier run is known only by its hash. Taking the entry spends it in the
      // same step, and an unknown hash gives an empty id, refused below.
      sessionId = keptRefresh_.take(tokenHash(token));
    }
    if (sessionId.isEmpty() || !sessionUsers_.contains(sessionId))
      return HttpResponse::error(401, "Invalid or expired refresh token.");
    const Tokens tokens = issue(sessionId);
    return HttpResponse::json({{"access_token", tokens.access}, {"refresh_token", tokens.refresh}});
  });

  router.add("POST", "/api/auth/logout", [this](const HttpRequest& request) {
    const QString token = bearerToken(request);
    if (userForAccessToken(token).isEmpty())
      return HttpResponse::error(401, "Unauthorized");
    // value() returns a copy, so the id passed by reference stays valid while endSession removes
    // the token's own entry.
    endSession(accessTokens_.value(token).sessionId);
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });

  // Sends no message: the trimmed address is only appended to the list that
  // passwordResetRequests() returns, repeats included.
  router.add("POST", "/api/auth/forgot-password", [this](const HttpRequest& request) {
    const QJsonValue email = request.jsonObject().value_or(QJsonObject{}).value("email");
    if (!email.isString() || email.toString().trimmed().isEmpty())
      return HttpResponse::error(422, "Email is required.", {{"email", QJsonArray{"can't be blank"}}});
    // The same answer whether or not an account exists.
    resetRequests_ << email.toString().trimmed();
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });

  router.add("GET", "/api/users/me", [this](const HttpRequest& request) {
    const QString userId = userForRequest(request);
    if (userId.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    return HttpResponse::json(store_.users.value(userId));
  });
}

}  // namespace ostrim::dev
