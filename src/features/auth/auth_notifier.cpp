#include "features/auth/auth_notifier.h"

#include <stdexcept>

#include <QPointer>
#include <QTimer>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/api_failure.h"
#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "core/network/session_expiry.h"
#include "core/storage/token_storage.h"
#include "core/storage/token_storage_provider.h"
#include "features/auth/auth_endpoints.h"
#include "features/auth/presence_event.h"
#include "features/auth/sign_out_steps.h"

namespace ostrim {

namespace {

} // namespace

std::shared_ptr<TokenStorage> AuthNotifier::_storage() { return read(tokenStorageProvider.ref()).value(); }
std::shared_ptr<ApiClient> AuthNotifier::_api() { return read(apiClientProvider.ref()).value(); }
std::shared_ptr<RealtimeManager> AuthNotifier::_realtime() { return read(realtimeManagerProvider.ref()).value(); }

QCoro::Task<AuthState> AuthNotifier::buildAsync()
{
    // Every refresh that ends the session also ends the connection: the next sign-in
    // (perhaps of another user) must not run on the old socket and its topics.
    listen<state::StateHolder<quint64>>(sessionExpiriesProvider.ref(), [this](auto&) { _endConnection(); });
    // What this generation registered ends with it (commands register within it too).
    onDispose([this] { _stopPresence(); });

    // A sign-in while the restore waits wins: nothing after an await acts once it is not current.
    const BuildGuard guard = buildGuard();
    const auto storage = _storage();
    const auto api = _api();
    const auto realtime = _realtime();

    const bool hasTokens = co_await storage->hasTokens();
    if (!guard.current() || !hasTokens) {
        co_return AuthState::signedOut();
    }

    enum class Outcome { signedIn, noProfile, rejected };
    Outcome outcome = Outcome::rejected;
    std::optional<User> user;
    try {
        const ApiResponse answer = co_await api->send(auth_endpoints::ownUser());
        user = User::fromJson(answer.object());
        outcome = Outcome::signedIn;
    } catch (const ApiFailure& failure) {
        // A 401 here means the refresh has already failed.
        outcome = failure.status() == 401 ? Outcome::rejected : Outcome::noProfile;
    } catch (...) {
        // An answer that is no user (a captive portal's page, a broken proxy) is the
        // server's fault, not a refusal: the session stays, as after any failed request.
        outcome = Outcome::noProfile;
    }
    if (!guard.current()) {
        co_return AuthState::signedOut();
    }
    switch (outcome) {
    case Outcome::signedIn:
        _listenForPresence(user->id);
        realtime->connect();
        co_return AuthState::signedIn(user);
    case Outcome::noProfile:
        realtime->connect();
        _awaitProfile();
        co_return AuthState::signedIn(std::nullopt);
    case Outcome::rejected:
        break;
    }
    co_await storage->clearTokens();
    co_return AuthState::signedOut();
}

QCoro::Task<> AuthNotifier::login(QString email, QString password)
{
    co_await guard(_signIn(auth_endpoints::login(email, password)));
}

QCoro::Task<> AuthNotifier::registerAccount(QString email, QString password, QString username)
{
    co_await guard(_signIn(auth_endpoints::registerAccount(email, password, username)));
}

QCoro::Task<> AuthNotifier::requestPasswordReset(QString email)
{
    co_await _api()->send(auth_endpoints::forgotPassword(email));
}

QCoro::Task<AuthState> AuthNotifier::_signIn(ApiRequest request)
{
    const state::BuildStamp build(*this);
    const auto storage = _storage();
    const auto api = _api();
    const auto realtime = _realtime();
    const ApiResponse answer = co_await api->send(std::move(request));
    if (!build.current()) {
        throw std::runtime_error("the session was reset while signing in");
    }
    // The tokens are stored before the user is read: an unreadable user leaves the error
    // state with the tokens kept, and the next start restores the session from them.
    const auth_endpoints::SignedIn signedIn = auth_endpoints::readSignedIn(answer);
    co_await storage->saveTokens(signedIn.accessToken, signedIn.refreshToken);
    const User user = User::fromJson(signedIn.user);
    if (build.current()) {
        _sessions.advance();
        _listenForPresence(user.id);
        // A sign-in straight after another must not go on over the earlier user's socket.
        realtime->reopen();
    }
    co_return AuthState::signedIn(user);
}

QCoro::Task<> AuthNotifier::logout()
{
    QPointer<AuthNotifier> self(this);
    const auto storage = _storage();
    const auto api = _api();
    const auto realtime = _realtime();
    // What others must tell the backend goes first, while the session can still say it.
    co_await read(signOutStepsProvider.ref()).run();
    try {
        // While the tokens are still stored, so the request carries the bearer.
        co_await api->send(auth_endpoints::logout());
    } catch (...) {
    }
    if (self) {
        self->_endConnection();
    } else {
        realtime->disconnect();
    }
    co_await storage->clearTokens();
    if (self) {
        self->_sessions.advance();
        self->setData(AuthState::signedOut());
    }
}

void AuthNotifier::_awaitProfile()
{
    const auto realtime = _realtime();
    // Its own object, so that nothing of it outlives this build.
    auto* retry = new QTimer(this);
    retry->setSingleShot(true);
    // A return of the connection may mean the backend is back: try at once.
    QObject::connect(realtime.get(), &RealtimeManager::connectionState, retry, [retry](ConnectionState state) {
        if (state == ConnectionState::connected) {
            retry->start(0);
        }
    });
    QObject::connect(retry, &QTimer::timeout, this, [this, retry] { _readProfileAgain(retry); });
    onDispose([retry = QPointer<QTimer>(retry)] {
        if (retry) {
            retry->deleteLater();
        }
    });
    retry->start(realtime->backoff(0));
}

bool AuthNotifier::_awaitsProfile() const
{
    const AuthState* state = valueOrNull();
    return state && state->isLoggedIn && !state->currentUser;
}

QCoro::Task<> AuthNotifier::_readProfileAgain(QPointer<QTimer> retry)
{
    const state::BuildStamp build(*this, _sessions);
    if (!_awaitsProfile()) {
        co_return;
    }
    const auto api = _api();
    const auto realtime = _realtime();
    std::optional<User> user;
    bool refused = false;
    try {
        const ApiResponse answer = co_await api->send(auth_endpoints::ownUser());
        user = User::fromJson(answer.object());
    } catch (const ApiFailure& failure) {
        // A refused refresh has ended the session already.
        refused = failure.status() == 401;
    } catch (...) {
    }
    if (!build.current() || !retry || !_awaitsProfile()) {
        co_return;
    }
    if (user) {
        retry->deleteLater();
        _listenForPresence(user->id);
        setData(AuthState::signedIn(std::move(user)));
        co_return;
    }
    if (refused) {
        co_return;
    }
    const int attempt = retry->property("attempt").toInt() + 1;
    retry->setProperty("attempt", attempt);
    if (!retry->isActive()) {
        retry->start(realtime->backoff(attempt));
    }
}

void AuthNotifier::endExpiredSession()
{
    container().read(sessionExpiredProvider.ref()).set(false);
    reload();
}

void AuthNotifier::_endConnection()
{
    _stopPresence();
    _realtime()->disconnect();
}

QCoro::Task<> AuthNotifier::refreshUser()
{
    const state::BuildStamp build(*this, _sessions);
    const auto api = _api();
    const ApiResponse answer = co_await api->send(auth_endpoints::ownUser());
    const User user = User::fromJson(answer.object());
    // Signed out (or in as someone else, or reset) meanwhile: this profile belongs to no
    // current session.
    if (!build.current()) {
        co_return;
    }
    const AuthState* current = valueOrNull();
    if (!current) {
        throw std::logic_error("the session has no state yet");
    }
    setData(AuthState{current->isLoggedIn, user, false, std::nullopt});
}

void AuthNotifier::setStatusLocally(UserStatus status)
{
    const AuthState* current = valueOrNull();
    if (!current || !current->currentUser) {
        return;
    }
    UserChanges changes;
    changes.status = status;
    setData(AuthState{current->isLoggedIn, current->currentUser->copyWith(changes), false, std::nullopt});
}

void AuthNotifier::_listenForPresence(const QString& userId)
{
    const QString topic = QStringLiteral("user:") + userId;
    if (_presenceTopic == topic) {
        return;
    }
    _stopPresence();
    _presenceTopic = topic;
    const auto realtime = _realtime();
    realtime->joinTopic(topic);
    auto unsubscribe = realtime->subscribe(topic, [this](const RealtimeMessage& m) { _onPresenceEvent(m); });
    _presenceUndo = [realtime, topic, unsubscribe] {
        unsubscribe();
        realtime->leaveTopic(topic);
    };
}

void AuthNotifier::_stopPresence()
{
    const std::function<void()> undo = std::move(_presenceUndo);
    _presenceUndo = nullptr;
    _presenceTopic.reset();
    if (undo) {
        undo();
    }
}

void AuthNotifier::_onPresenceEvent(const RealtimeMessage& message)
{
    const std::optional<PresenceEvent> event = PresenceEvent::read(message);
    if (!event) {
        return;
    }
    const AuthState* current = valueOrNull();
    if (event->userId && current && current->currentUser && *event->userId != current->currentUser->id) {
        return;
    }
    if (const auto status = event->ownStatus()) {
        setStatusLocally(*status);
    }
}

bool isSignedIn(const AuthNotifier& auth)
{
    const auto& st = auth.state();
    const AuthState* v = st.valueOrNull();
    return v && !st.hasError() && v->isLoggedIn;
}

} // namespace ostrim
