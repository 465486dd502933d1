#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

#include "core/network/api_failure.h"
#include "shared/models/user.h"

// What the account's own settings ask of the backend: the profile and the credentials.
// Read by the account holder only; views call its commands.
namespace ostrim {

struct ProfileDraft {
    QString displayName;
    QString statusText;
    UserStatus status = UserStatus::online;
    QString bio;
    std::optional<QString> avatarUrl;
    std::optional<QString> bannerUrl;
};

// The body of PATCH "/users/me": texts trimmed, the pictures only when known.
QJsonObject profileBody(const ProfileDraft& draft);

namespace account_endpoints {

ApiRequest ownProfile();
ApiRequest saveProfile(const ProfileDraft& draft);
ApiRequest changePassword(const QString& current, const QString& password, const QString& repeated);
ApiRequest changeEmail(const QString& email, const QString& currentPassword);

} // namespace account_endpoints

} // namespace ostrim
