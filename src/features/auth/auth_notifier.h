#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/network/api_failure.h"
#include "core/network/realtime_frame.h"
#include "core/state/async_holder.h"
#include "features/auth/auth_state.h"

class QTimer;

namespace ostrim {

class ApiClient;
class RealtimeManager;
class TokenStorage;

// The session: restored from the stored tokens at first use (and after every
// invalidation), changed by signing in, registering and signing out, and kept up to date
// with the user's own status from the realtime user topic. A restore that could not read
// the profile (the backend down, failing or answered by something else) keeps the session
// and reads the profile again at the connection's pace, and at once whenever the
// connection comes back, until it has it or the session ends.
class AuthNotifier : public state::AsyncHolder<AuthState> {
public:
    // The outcome is published in the holder (data or error), not returned.
    QCoro::Task<> login(QString email, QString password);
    // ("register" is a keyword in C++.)
    QCoro::Task<> registerAccount(QString email, QString password, QString username);
    // Completes when signed out; only a failure of the credential store reaches the caller.
    QCoro::Task<> logout();
    // Asks the backend to mail a reset link to `email` (already trimmed); the session does not
    // change. Failures reach the caller.
    QCoro::Task<> requestPasswordReset(QString email);
    // Reloads the profile; fails when the request fails or the holder has no value yet.
    QCoro::Task<> refreshUser();
    // Replaces the own status at once, without a request; nothing while signed out.
    void setStatusLocally(UserStatus status);
    // The session a token refresh ended is over: the flag that said so is lowered and the
    // session is restored again, signed out since the refresh took the tokens with it.
    void endExpiredSession();

protected:
    QCoro::Task<AuthState> buildAsync() override;

private:
    QCoro::Task<AuthState> _signIn(ApiRequest request);
    void _listenForPresence(const QString& userId);
    void _awaitProfile();
    bool _awaitsProfile() const;
    QCoro::Task<> _readProfileAgain(QPointer<QTimer> retry);
    // Ends what _listenForPresence registered (once): its listener and its join.
    void _stopPresence();
    void _onPresenceEvent(const RealtimeMessage& message);
    // A session that ends (sign-out, expiry) takes its registrations and its connection with it.
    void _endConnection();
    std::shared_ptr<TokenStorage> _storage();
    std::shared_ptr<ApiClient> _api();
    std::shared_ptr<RealtimeManager> _realtime();

    std::optional<QString> _presenceTopic;
    std::function<void()> _presenceUndo;
    // Moves on whenever a session begins or ends, so a refreshUser that started in another
    // session publishes nothing.
    state::Generation _sessions;
};

inline const state::Provider<AuthNotifier> authStateProvider{[] { return std::make_unique<AuthNotifier>(); }};

// Signed in only on a settled or reloading value that says so; loading with no earlier
// value, a failure and no data all count as signed out.
bool isSignedIn(const AuthNotifier& auth);

} // namespace ostrim
