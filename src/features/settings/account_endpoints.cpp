/*
 * Turns account settings into request values and sends nothing itself: a caller hands the result
 * to the API client. Reading and saving the profile share one path and differ in method and body.
 */
#include "features/settings/account_endpoints.h"

namespace ostrim {

namespace {

int statusNumber(UserStatus s)
{
    switch (s) {
    case UserStatus::offline: return 0;
    case UserStatus::online: return 1;
    case UserStatus::idle: return 2;
    case UserStatus::dnd: return 3;
    }
    // Reached only by a value outside the enumerators, which then counts as online. With no
    // default case, a compiler can still warn about a new enumerator left out above.
    return 1;
}

const QString ownPath = QStringLiteral("/users/me");

} // namespace

QJsonObject profileBody(const ProfileDraft& draft)
{
    QJsonObject body{{"display_name", draft.displayName.trimmed()},
                     {"status_text", draft.statusText.trimmed()},
                     {"status", statusNumber(draft.status)},
                     {"bio", draft.bio.trimmed()}};
    // Presence decides, not content: an avatar holding an empty string is sent as "", while an
    // absent one leaves the key out. Texts are sent even when empty.
    if (draft.avatarUrl) {
        body.insert("avatar_url", *draft.avatarUrl);
    }
    if (draft.bannerUrl) {
        body.insert("banner_url", *draft.bannerUrl);
    }
    return body;
}

namespace account_endpoints {

ApiRequest ownProfile() { return {"GET", ownPath, {}, {}, std::nullopt}; }

ApiRequest saveProfile(const ProfileDraft& draft) { return {"PATCH", ownPath, {}, {}, profileBody(draft)}; }

ApiRequest changePassword(const QString& current, const QString& password, const QString& repeated)
{
    const QJsonObject body{{"current_password", current}, {"password", password}, {"password_confirmation", repeated}};
    return {"POST", QStringLiteral("/users/me/password"), {}, {}, body};
}

ApiRequest changeEmail(const QString& email, const QString& currentPassword)
{
    const QJsonObject body{{"email", email}, {"current_password", currentPassword}};
    return {"PATCH", QStringLiteral("/users/me/email"), {}, {}, body};
}

} // namespace account_endpoints

} // namespace ostrim
