/*
 * Reads a user from JSON, writes, prints and hashes it, and makes changed copies. The status is
 * the special case: it travels as a number from 0 to 3 and takes its name only in the text form.
 * The dates stay as parsed, with no conversion to local time.
 */
#include "shared/models/user.h"

#include "shared/models/json_read.h"
#include "shared/models/record_form.h"

#include <QLocale>

namespace ostrim {

using namespace Qt::StringLiterals;

namespace {

// The position is both the wire number and the value of UserStatus, so reordering the names
// changes which status a stored number means.
constexpr std::array<const char *, 4> kStatusNames = {"offline", "online", "idle", "dnd"};

UserStatus readStatus(const QJsonObject &json)
{
    // Read as a double so that a fraction is seen and refused: 2 matches the third entry, while
    // 1.5 equals no index and reaches the throw below instead of being cut to 1.
    const std::optional<double> wire = json::optionalNumber(json, "status"_L1);
    if (!wire)
        return UserStatus::offline;
    for (int i = 0; i < int(kStatusNames.size()); ++i) {
        if (*wire == i)
            return static_cast<UserStatus>(i);
    }
    // The shortest exact form keeps the refused value recognisable in the error, such as 1.5 or 7.
    json::throwUnsupported(QString::number(*wire, 'g', QLocale::FloatingPointShortest),
                           {"0"_L1, "1"_L1, "2"_L1, "3"_L1});
}

} // namespace

QString toString(UserStatus status)
{
    return "UserStatus."_L1 + QLatin1StringView(kStatusNames[static_cast<int>(status)]);
}

User User::fromJson(const QJsonObject &json)
{
    User u;
    u.id = json::requireText(json, "id"_L1);
    u.username = json::requireText(json, "username"_L1);
    u.email = json::optionalText(json, "email"_L1);
    u.displayName = json::requireText(json, "display_name"_L1);
    u.avatarUrl = json::optionalText(json, "avatar_url"_L1);
    u.statusText = json::optionalText(json, "status_text"_L1);
    u.status = readStatus(json);
    u.lastSeenAt = json::optionalDate(json, "last_seen_at"_L1);
    u.createdAt = json::requireDate(json, "created_at"_L1);
    return u;
}

QJsonObject User::toJson() const
{
    return {
        {"id"_L1, id},
        {"username"_L1, username},
        {"email"_L1, json::orNull(email)},
        {"display_name"_L1, displayName},
        {"avatar_url"_L1, json::orNull(avatarUrl)},
        {"status_text"_L1, json::orNull(statusText)},
        {"status"_L1, static_cast<int>(status)},
        {"last_seen_at"_L1, json::orNull(lastSeenAt)},
        {"created_at"_L1, createdAt.toIso8601String()},
    };
}

User User::copyWith(const UserChanges &c) const
{
    // Filled by position in the order of User's members. An empty change keeps the current value,
    // so email, avatarUrl, statusText and lastSeenAt can be replaced but not cleared.
    return {
        c.id.value_or(id),
        c.username.value_or(username),
        c.email ? c.email : email,
        c.displayName.value_or(displayName),
        c.avatarUrl ? c.avatarUrl : avatarUrl,
        c.statusText ? c.statusText : statusText,
        c.status.value_or(status),
        c.lastSeenAt ? c.lastSeenAt : lastSeenAt,
        c.createdAt.value_or(createdAt),
    };
}

QString User::toString() const
{
    return detail::RecordText("User")
        .field("id", id)
        .field("username", username)
        .field("email", email)
        .field("displayName", displayName)
        .field("avatarUrl", avatarUrl)
        .field("statusText", statusText)
        .field("status", status)
        .field("lastSeenAt", lastSeenAt)
        .field("createdAt", createdAt)
        .done();
}

size_t qHash(const User &u, size_t seed)
{
    // Order counts in the mixing, so swapping two fields changes the hash even when the values
    // stay the same.
    return detail::RecordHash("User", seed)
        .add(u.id)
        .add(u.username)
        .add(u.email)
        .add(u.displayName)
        .add(u.avatarUrl)
        .add(u.statusText)
        .add(u.status)
        .add(u.lastSeenAt)
        .add(u.createdAt)
        .done();
}

} // namespace ostrim
