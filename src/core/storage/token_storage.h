#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/storage/plain_store.h"
#include "core/storage/secure_store.h"
#include "core/storage/session_marker.h"

namespace ostrim {

// The signed-in user's access and refresh tokens, kept in the credential store. Copies
// that earlier builds left in the plain preference store are moved over on read and
// removed at clearing. No token is held in memory here: every read asks the store.
class TokenStorage : public QObject {
    Q_OBJECT
public:
    static inline const QString accessTokenKey = QStringLiteral("halvo_access_token");
    static inline const QString refreshTokenKey = QStringLiteral("halvo_refresh_token");

    // With a `marker`, a client that has recorded that it stores no session reads no
    // credential store; without one, every read asks the credential store.
    TokenStorage(std::unique_ptr<SecureStore> secure, PlainStoreOpener openPlainStore,
                 std::unique_ptr<SessionMarker> marker = nullptr, QObject* parent = nullptr);
    ~TokenStorage() override;

    // Both writes run together; a failure of either reaches the caller.
    QCoro::Task<> saveTokens(QString accessToken, QString refreshToken);
    // Deletes both secure entries, then the plain copies. Failures reach the caller.
    QCoro::Task<> clearTokens();
    QCoro::Task<std::optional<QString>> getAccessToken();
    QCoro::Task<std::optional<QString>> getRefreshToken();
    // An access token is stored (an empty text counts); the refresh token is not looked at.
    QCoro::Task<bool> hasTokens();

    // Advances at every saveTokens and clearTokens (a sign-in, a sign-out, an ended session).
    // Work begun in one session (a token refresh) must not store or clear in another.
    quint64 session() const { return _session; }
    // Stores a renewed pair, but only while `session` is still the current one: a sign-out or
    // a new sign-in since then wins, and nothing is written (false). The check and the start
    // of the writes are one step, so a later clearing is carried out after these writes.
    QCoro::Task<bool> saveRenewedTokens(quint64 session, QString accessToken, QString refreshToken);
    // Clears, but only while `session` is still the current one (false otherwise).
    QCoro::Task<bool> clearTokensOf(quint64 session);

private:
    QCoro::Task<std::optional<QString>> _read(QString key);
    QCoro::Task<> _migrate(QString key, QString plainValue);

    QCoro::Task<> _write(QString accessToken, QString refreshToken);
    void _markStored(bool stored);

    std::unique_ptr<SecureStore> _secure;
    PlainStoreOpener _openPlainStore;
    std::unique_ptr<SessionMarker> _marker;
    quint64 _session = 0;
};

} // namespace ostrim
