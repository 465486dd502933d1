#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrim::dev {

class Router;
class Store;
struct HttpRequest;

// Accounts, password hashes and sessions. A session is one sign-in: it owns the
// current refresh token (rotated on every refresh) and the access tokens issued
// to it, each valid for the access lifetime.
class AuthService {
 public:
  AuthService(Store& store, int accessTokenTtlMs);

  struct Tokens {
    QString access;
    QString refresh;
  };

  // Adds the user object to the store and its salted hash here; returns the new id.
  QString createAccount(const QString& email, const QString& username, const QString& password,
                        const QString& displayName, const QString& id = {});
  // Empty when the token is unknown, revoked or expired.
  QString userForAccessToken(const QString& token) const;
  QString userForRequest(const HttpRequest& request) const;  // from "Authorization: Bearer …"

  void expireAccessTokens();
  void revokeRefreshTokens();
  QStringList passwordResetRequests() const { return resetRequests_; }

  void addRoutes(Router& router);

  // Profile module: the credential changes of the signed-in user.
  bool verifyPassword(const QString& userId, const QString& password) const { return checkPassword(userId, password); }
  void setPassword(const QString& userId, const QString& password);
  // Ends the session the request's access token belongs to and opens a new one for the
  // same user: every older token of that session stops working.
  Tokens rotateSession(const HttpRequest& request);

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

  Store& store_;
  int accessTokenTtlMs_;
  QElapsedTimer clock_;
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
