/*
 * Runs the linking as coroutines over one set of fields and announces changes through changed(). A
 * sign-in fetches an address, opens it and starts a timer whose ticks call loadStatus(true) until
 * the status says linked or the checks run out. Linking by hand and unlinking finish with a
 * foreground loadStatus(), so the account shown comes from the server. The flow may be closed or
 * deleted during a wait, so each coroutine looks at its QPointer and `_closed` before it touches
 * members again.
 */
#include "features/steam/steam_link.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "core/network/api_client_provider.h"
#include "core/network/friendly_error.h"
#include "core/platform/url_launcher.h"
#include "features/steam/steam_endpoints.h"
#include "shared/utils/metadata_values.h"

namespace ostrim {

SteamLinkFlow::SteamLinkFlow(state::Container& container, Options options, QObject* parent)
    : QObject(parent), _container(container), _options(std::move(options))
{
}

SteamLinkFlow::SteamLinkFlow(state::Container& container, QObject* parent) : SteamLinkFlow(container, Options{}, parent) {}

SteamLinkFlow::~SteamLinkFlow() = default;

// The pointer alone does not tell: after a time-out or close() the stopped timer is still there.
bool SteamLinkFlow::polling() const { return _pollTimer && _pollTimer->isActive(); }

void SteamLinkFlow::close()
{
    _closed = true;
    if (_pollTimer) {
        _pollTimer->stop();
    }
}

bool SteamLinkFlow::open(const QString& address)
{
    return openWebLink(_container, address);
}

QCoro::Task<> SteamLinkFlow::loadStatus(bool background)
{
    QPointer<SteamLinkFlow> self(this);
    // A background check leaves `_loading` alone, so polling does not replace the form with the
    // spinner.
    if (!background) {
        _loading = true;
        Q_EMIT changed();
    }
    const quint64 ticket = _checks.start();
    try {
        const auto api = _container.read(apiClientProvider.ref()).value();
        const QJsonObject status = (co_await api->send(steam_endpoints::status())).requireObject();
        // `self` is tested first because the other two conditions read members.
        if (!self || _closed || !_checks.claim(ticket)) {
            co_return;
        }
        // Only a JSON true counts; a missing field or the text "true" means not linked.
        _connected = status.value(QLatin1String("connected")) == QJsonValue(true);
        _personaName = nonEmptyText(status, QStringLiteral("persona_name"));
        _steamId64 = nonEmptyText(status, QStringLiteral("steam_id64"));
        _avatarUrl = nonEmptyText(status, QStringLiteral("avatar_url"));
        _profileUrl = nonEmptyText(status, QStringLiteral("profile_url"));
        // Background checks clear this too. If poll 2 overtakes foreground check 1, the result of
        // 1 is dropped and could not end the spinner itself.
        _loading = false;
        if (background) {
            _pollError.reset();
        }
        if (_connected) {
            stopPolling();
        }
    } catch (...) {
        if (!self || _closed || !_checks.claim(ticket)) {
            co_return;
        }
        if (background) {
            if (!_pollError) {
                _pollError = friendlyApiError(std::current_exception(), QStringLiteral("Could not check the link status."));
            }
        } else {
            // A later success does not clear `_error`, so linkProfile() and disconnect() reset it
            // before they check the status.
            _error = friendlyApiError(std::current_exception(), QStringLiteral("Could not reach the server."));
        }
        _loading = false;
    }
    Q_EMIT changed();
}

// deleteLater() keeps the timer intact should this run inside its own timeout. changed() is
// emitted only if a flag was really set.
void SteamLinkFlow::stopPolling()
{
    if (_pollTimer) {
        _pollTimer->stop();
        _pollTimer->deleteLater();
        _pollTimer = nullptr;
    }
    if (_waitingForBrowser || _timedOut || _browserFailed) {
        _waitingForBrowser = false;
        _timedOut = false;
        _browserFailed = false;
        Q_EMIT changed();
    }
}

// Replaces an earlier timer, so a repeated sign-in counts from zero and just one timer ticks.
// `_browserFailed` is left as startSteamSignIn() has just set it.
void SteamLinkFlow::startPolling()
{
    if (_pollTimer) {
        _pollTimer->stop();
        _pollTimer->deleteLater();
    }
    _ticks = 0;
    _waitingForBrowser = true;
    _timedOut = false;
    _pollTimer = new QTimer(this);
    _pollTimer->setInterval(_options.pollInterval);
    connect(_pollTimer, &QTimer::timeout, this, &SteamLinkFlow::onTick);
    _pollTimer->start();
    Q_EMIT changed();
}

// With the defaults, ticks 1 to 60 each send a check, from 3 s to 180 s after the start; tick 61,
// at about 183 s, reports the time-out instead.
void SteamLinkFlow::onTick()
{
    ++_ticks;
    if (_closed) {
        _pollTimer->stop();
        return;
    }
    if (_ticks > _options.maxChecks) {
        _pollTimer->stop();
        _waitingForBrowser = false;
        _timedOut = true;
        Q_EMIT changed();
        return;
    }
    loadStatus(true);
}

QCoro::Task<> SteamLinkFlow::startSteamSignIn()
{
    QPointer<SteamLinkFlow> self(this);
    _error.reset();
    _browserFailed = false;
    _timedOut = false;
    _pollError.reset();
    Q_EMIT changed();
    std::optional<QString> address;
    try {
        const auto api = _container.read(apiClientProvider.ref()).value();
        address = nonEmptyText((co_await api->send(steam_endpoints::signInUrl())).requireObject(), QStringLiteral("url"));
    } catch (...) {
        if (self && !_closed) {
            _error = friendlyApiError(std::current_exception(), QStringLiteral("Could not start Steam sign-in."));
            Q_EMIT changed();
        }
        co_return;
    }
    if (!self || _closed) {
        co_return;
    }
    if (!address) {
        _error = QStringLiteral("The server did not return a sign-in link.");
        Q_EMIT changed();
        co_return;
    }
    // The address may carry a one-time secret: it is opened and kept for copying, never logged.
    _signInUrl = address;
    // Polling starts even if the browser did not open, since the user can copy the link and sign
    // in elsewhere.
    _browserFailed = !open(*address);
    startPolling();
}

// The status comes first because the sign-in may have completed after the last poll; a new one is
// started only if it did not.
QCoro::Task<> SteamLinkFlow::retrySignIn()
{
    QPointer<SteamLinkFlow> self(this);
    co_await loadStatus(false);
    if (self && !_closed && !_connected) {
        co_await startSteamSignIn();
    }
}

// The text is taken by value so that the coroutine owns it across its waits.
QCoro::Task<> SteamLinkFlow::linkProfile(QString profile)
{
    const QString trimmed = profile.trimmed();
    // Return held in the field while a request runs must not send it again.
    if (trimmed.isEmpty() || _busy) {
        co_return;
    }
    QPointer<SteamLinkFlow> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    try {
        const auto api = _container.read(apiClientProvider.ref()).value();
        co_await api->send(steam_endpoints::linkProfile(trimmed));
    } catch (...) {
        if (self && !_closed) {
            _error = friendlyApiError(std::current_exception(), QStringLiteral("Could not link that profile. Please try again."));
            _busy = false;
            Q_EMIT changed();
        }
        co_return;
    }
    if (!self || _closed) {
        co_return;
    }
    Q_EMIT profileAccepted();
    // `_busy` stays set until this check is done, so neither a second link nor an unlink can slip
    // in between.
    co_await loadStatus(false);
    if (self && !_closed) {
        _busy = false;
        Q_EMIT changed();
    }
}

// The name hides QObject::disconnect() in this class. After a failure the account fields stay as
// they were, so the linked face remains with the error in it.
QCoro::Task<> SteamLinkFlow::disconnect()
{
    if (_busy) {
        co_return;
    }
    QPointer<SteamLinkFlow> self(this);
    _busy = true;
    Q_EMIT changed();
    bool unlinked = false;
    try {
        const auto api = _container.read(apiClientProvider.ref()).value();
        co_await api->send(steam_endpoints::disconnect());
        unlinked = true;
    } catch (...) {
        if (self && !_closed) {
            _error = friendlyApiError(std::current_exception(), QStringLiteral("Could not disconnect."));
        }
    }
    if (!self || _closed) {
        co_return;
    }
    if (unlinked) {
        // The earlier failure no longer stands once the unlink went through.
        _error.reset();
        co_await loadStatus(false);
        if (!self || _closed) {
            co_return;
        }
    }
    _busy = false;
    Q_EMIT changed();
}

} // namespace ostrim
