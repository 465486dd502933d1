#include "core/storage/token_storage.h"

#include <exception>

#include <QDebug>
#include <QPointer>

#include "core/logging/log_categories.h"

namespace ostrim {

namespace {

// Awaits two operations that were started together, then reports the first failure.
QCoro::Task<> awaitBoth(QCoro::Task<> first, QCoro::Task<> second)
{
    std::exception_ptr failure;
    try {
        co_await std::move(first);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(second);
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

[[noreturn]] void throwGone() { throw SecureStoreError("token storage was closed"); }

} // namespace

TokenStorage::TokenStorage(std::unique_ptr<SecureStore> secure, PlainStoreOpener openPlainStore,
                           std::unique_ptr<SessionMarker> marker, QObject* parent)
    : QObject(parent), _secure(std::move(secure)), _openPlainStore(std::move(openPlainStore)), _marker(std::move(marker))
{
}

void TokenStorage::_markStored(bool stored)
{
    if (!_marker) {
        return;
    }
    try {
        _marker->setStored(stored);
    } catch (const std::exception&) {
        // Tokens that are in the credential store stay usable now; only the next start's
        // shortcut is lost.
        qCWarning(lcStorage).noquote() << "[Tokens] the stored-session note could not be written";
    }
}

TokenStorage::~TokenStorage() = default;

QCoro::Task<> TokenStorage::saveTokens(QString accessToken, QString refreshToken)
{
    ++_session;
    return _write(std::move(accessToken), std::move(refreshToken));
}

QCoro::Task<bool> TokenStorage::saveRenewedTokens(quint64 session, QString accessToken, QString refreshToken)
{
    if (session != _session) {
        co_return false;
    }
    co_await _write(std::move(accessToken), std::move(refreshToken));
    co_return true;
}

QCoro::Task<> TokenStorage::_write(QString accessToken, QString refreshToken)
{
    QPointer<TokenStorage> self(this);
    // Noted before the writes: a start after a write that got only half way still looks.
    _markStored(true);
    co_await awaitBoth(_secure->write(accessTokenKey, accessToken), _secure->write(refreshTokenKey, refreshToken));
    if (!self) {
        throwGone();
    }
}

QCoro::Task<bool> TokenStorage::clearTokensOf(quint64 session)
{
    if (session != _session) {
        co_return false;
    }
    co_await clearTokens();
    co_return true;
}

QCoro::Task<> TokenStorage::clearTokens()
{
    ++_session;
    QPointer<TokenStorage> self(this);
    co_await awaitBoth(_secure->remove(accessTokenKey), _secure->remove(refreshTokenKey));
    if (!self) {
        throwGone();
    }
    // Only once both are gone: a failed removal leaves the note, and the next start looks.
    _markStored(false);
    PlainStore& plain = _openPlainStore();
    plain.remove(accessTokenKey);
    plain.remove(refreshTokenKey);
}

QCoro::Task<std::optional<QString>> TokenStorage::getAccessToken() { return _read(accessTokenKey); }

QCoro::Task<std::optional<QString>> TokenStorage::getRefreshToken() { return _read(refreshTokenKey); }

QCoro::Task<bool> TokenStorage::hasTokens()
{
    const auto token = co_await getAccessToken();
    co_return token.has_value();
}

QCoro::Task<std::optional<QString>> TokenStorage::_read(QString key)
{
    QPointer<TokenStorage> self(this);
    const std::optional<bool> noted = _marker ? _marker->stored() : std::nullopt;
    std::optional<QString> secure;
    if (noted != false) {
        const quint64 session = _session;
        bool readable = true;
        try {
            secure = co_await _secure->read(key);
        } catch (const std::exception&) {
            // An unreadable credential store counts as holding nothing; a plain copy may still serve.
            readable = false;
        }
        if (!self) {
            throwGone();
        }
        // A client from before the note: what this read found is noted for the next start,
        // unless a sign-in or sign-out since has noted it already.
        if (!noted && readable && session == _session && (secure || key == accessTokenKey)) {
            _markStored(secure.has_value());
        }
    }
    if (secure) {
        co_return secure;
    }
    const std::optional<QString> plain = _openPlainStore().get(key);
    if (!plain) {
        co_return std::nullopt;
    }
    co_await _migrate(key, *plain);
    co_return plain;
}

// Moves a plain copy into the credential store; the copy is removed only once the store
// gives the same text back. Any failure leaves the copy for the next read to try again.
QCoro::Task<> TokenStorage::_migrate(QString key, QString plainValue)
{
    QPointer<TokenStorage> self(this);
    try {
        _markStored(true);
        co_await _secure->write(key, plainValue);
        if (!self) {
            co_return;
        }
        const std::optional<QString> back = co_await _secure->read(key);
        if (!self) {
            co_return;
        }
        if (back == plainValue) {
            _openPlainStore().remove(key);
        }
    } catch (const std::exception&) {
    }
}

} // namespace ostrim
