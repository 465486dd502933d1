#pragma once

#include <memory>

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/settings/account_endpoints.h"

namespace ostrim {

// The signed-in account's own profile and credentials. It holds nothing of its own: its
// commands change the account at the backend and then reload the session's user, so every
// view that shows the user follows.
class AccountNotifier : public state::Holder {
public:
    enum class PasswordChange {
        // The new session the backend gave (if any) is stored.
        kept,
        // The password changed but the new session could not be stored: sign in again.
        signInAgain,
    };

    // The profile as the backend has it, with what the session's user does not carry (bio,
    // banner). Failures reach the caller.
    QCoro::Task<QJsonObject> loadProfile();
    // Failures of the save reach the caller; a failed reload of the user afterwards only
    // leaves the old profile showing until the next.
    QCoro::Task<> saveProfile(ProfileDraft draft);
    // A refusal reaches the caller. Once the backend accepted the change, the renewed
    // session it answers with is stored even when the caller has gone, but never into a
    // later session.
    QCoro::Task<PasswordChange> changePassword(QString current, QString password, QString repeated);
    // A refusal reaches the caller; the user is reloaded afterwards while still signed in.
    QCoro::Task<> changeEmail(QString email, QString currentPassword);
    // Uploads a picture of the profile (the avatar or the banner), its type read from the
    // file's name (PNG when the name tells none), and gives its address. Failures reach the
    // caller.
    QCoro::Task<QString> uploadPicture(QString path, QString fileName);

private:
    QCoro::Task<> _reloadUser(const char* after);
};

inline const state::Provider<AccountNotifier> accountProvider{[] { return std::make_unique<AccountNotifier>(); }};

} // namespace ostrim
