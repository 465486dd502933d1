/*
 * Carries out the account commands: each takes its services from the container, sends one request
 * or upload and lets failures travel to the awaiting caller. Saving the profile or the e-mail ends
 * in _reloadUser, the shared last step that refreshes the session's user. The holder may be
 * destroyed while a request is under way, so whatever is needed after an await is either a local
 * copy or guarded by a QPointer.
 */
#include "features/settings/account_notifier.h"

#include <QMimeDatabase>

#include "core/logging/log_categories.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/upload_service.h"
#include "core/storage/token_storage.h"
#include "core/storage/token_storage_provider.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"

namespace ostrim {

QCoro::Task<QJsonObject> AccountNotifier::loadProfile()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(account_endpoints::ownProfile());
    if (!answer.data.isObject()) {
        throw std::runtime_error("the profile is not an object");
    }
    co_return answer.object();
}

QCoro::Task<> AccountNotifier::saveProfile(ProfileDraft draft)
{
    QPointer<AccountNotifier> self(this);
    const auto api = read(apiClientProvider.ref()).value();
    co_await api->send(account_endpoints::saveProfile(draft));
    if (self) {
        co_await self->_reloadUser("saving the profile");
    }
}

QCoro::Task<AccountNotifier::PasswordChange> AccountNotifier::changePassword(QString current, QString password,
                                                                             QString repeated)
{
    const std::shared_ptr<TokenStorage> storage = read(tokenStorageProvider.ref()).value();
    // Taken before the request, so the tokens that come back are tied to the session that asked,
    // whatever has been signed in by then.
    const quint64 session = storage->session();
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(account_endpoints::changePassword(current, password, repeated));
    // The backend has accepted the change and may have ended the old pair.
    const QJsonObject body = answer.object();
    // Both tokens must be strings. An answer with one of them, or none, stores nothing and still
    // counts as kept.
    if (body.value("access_token").isString() && body.value("refresh_token").isString()) {
        try {
            co_await storage->saveRenewedTokens(session, body.value("access_token").toString(),
                                                body.value("refresh_token").toString());
        } catch (const std::exception& e) {
            qCWarning(lcSettings) << "[Settings] the renewed session could not be stored:" << e.what();
            // Not rethrown: the password has already changed, and an exception would read as a
            // refusal.
            co_return PasswordChange::signInAgain;
        }
    }
    co_return PasswordChange::kept;
}

QCoro::Task<QString> AccountNotifier::uploadPicture(QString path, QString fileName)
{
    // MatchExtension looks at the name alone and never opens the file: "me.jpg" gives image/jpeg,
    // while "me" gives application/octet-stream and so falls back to image/png below.
    const QString type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
    const QString contentType =
        type.isEmpty() || type == QLatin1String("application/octet-stream") ? QStringLiteral("image/png") : type;
    const std::shared_ptr<UploadService> uploads = read(uploadServiceProvider.ref()).value();
    const UploadResult result = co_await uploads->uploadFile(contentType, path, fileName);
    co_return result.publicUrl;
}

QCoro::Task<> AccountNotifier::changeEmail(QString email, QString currentPassword)
{
    QPointer<AccountNotifier> self(this);
    // Remembered before the await for comparison afterwards. With nobody signed in the request is
    // still sent, but no reload follows.
    const std::optional<QString> user = signedInUserId(container());
    const auto api = read(apiClientProvider.ref()).value();
    co_await api->send(account_endpoints::changeEmail(email, currentPassword));
    // Another account signed in meanwhile is not this change's to reload.
    if (self && user && signedInUserId(self->container()) == user) {
        co_await self->_reloadUser("the e-mail change");
    }
}

QCoro::Task<> AccountNotifier::_reloadUser(const char* after)
{
    try {
        co_await read(authStateProvider.ref()).refreshUser();
    } catch (const std::exception& e) {
        // Swallowed because the command before it has already succeeded; letting it through would
        // report a completed change as failed. `after` serves only this log line.
        qCWarning(lcSettings) << "[Settings] reloading the user after" << after << "failed:" << e.what();
    }
}

} // namespace ostrim
