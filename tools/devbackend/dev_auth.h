#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ostrim::dev {

class Router;
class Store;
struct HttpRequest;
struct HttpResponse;

// Accounts, password hashes and sessions. A session is one sign-in: it owns the
// current refresh token (rotated on every refresh) and the access tokens issued
// to it, each valid for the access lifetime.
class AuthService {
 public:
  // Failed sign-ins within `windowMs` after which an e-mail address, or a network address,
  // is refused (429) until the oldest of them leaves the window.
  struct SignInLimits {
    int windowMs = 60 * 1000;
    int perAccount = 5;
    int perAddress = 20;
  };

  AuthService(Store& store, int accessTokenTtlMs, SignInLimits limits);

  struct Tokens {
    QString access;
    QString refresh;
  };

  // Adds the user object to the store and its salted hash here; returns the new id.
  QString createAccount(const QString& email, const QString& username, const QString& password,
                        const QString& displayName, const QString& id = {});
  // Empty when the token is unknown, revoked or expired.
  QString userForAccessToken(const QString& token) const;
  QString sessionOfAccessToken(const QString& token) const;
  // Told of every session that ends (a sign-out, or a password changed in another session).
  std::function<void(const QString& sessionId)> sessionEnded;
  QString userForRequest(const HttpRequest& request) const;  // from "Authorization: Bearer …"
  QString sessionForRequest(const HttpRequest& request) const;

  void expireAccessTokens();
  void revokeRefreshTokens();
  QStringList passwordResetRequests() const { return resetRequests_; }

  void addRoutes(Router& router);

  // A password tried for an account, as a sign-in tries it: after a burst of failures for the
  // account or from the address it is not checked at all until `waitMs` has passed.
  struct Attempt {
    bool right = false;
    qint64 waitMs = 0;
  };
  // Profile module: the current password the signed-in user's credential changes ask for.
  Attempt tryPassword(const QString& userId, const QString& password, const QString& address);
  // The 429 a held-back attempt is answered with, saying how long until the next may be made.
  static HttpResponse heldBack(qint64 waitMs, const QString& what);
  // Sets the request's user's password, ends every other session of that user and gives the
  // request's own session a new pair: its older tokens stop working, its sockets stay.
  Tokens changePassword(const HttpRequest& request, const QString& password);

  // Keeps the sessions (their users, and their refresh tokens as SHA-256 hashes) in a file,
  // so that a restarted backend still honours a client's stored pair: the run command
  // restores the session of the previous run this way.
  void keepSessionsIn(const QString& path);

 private:
  struct Credential {
    QByteArray salt;
    QByteArray hash;
  };
  struct AccessToken {
    QString sessionId;
    qint64 expiresAtMs;
  };

  bool checkPassword(const QString& userId, const QString& password) const;
  Tokens openSession(const QString& userId);
  Tokens issue(const QString& sessionId);
  void endSession(const QString& sessionId);
  // `account` keys the failures: the account's id, or the address tried when it found none.
  Attempt attempt(const QString& account, const QString& userId, const QString& password, const QString& address);
  // How long until a sign-in for this account from this address may be tried again; 0 now.
  qint64 signInWaitMs(const QString& account, const QString& address);
  void countFailedSignIn(const QString& account, const QString& address);

  Store& store_;
  int accessTokenTtlMs_;
  SignInLimits limits_;
  QElapsedTimer clock_;
  QHash<QString, QList<qint64>> failedByAccount_;  // account key → times of failed sign-ins
  QHash<QString, QList<qint64>> failedByAddress_;  // network address → times of failed sign-ins
  QHash<QString, Credential> credentials_;     // user id → hash
  QHash<QString, QString> sessionUsers_;       // session id → user id
  QHash<QString, QString> refreshTokens_;      // refresh token → session id
  QHash<QString, AccessToken> accessTokens_;   // access token → session
  QStringList resetRequests_;
  void saveSessions() const;
  QString sessionsFile_;
  QHash<QByteArray, QString> keptRefresh_;     // hash of a refresh token of an earlier run → session id
};

QString randomToken();  // opaque, unguessable, URL-safe

}  // namespace ostrim::dev
