#include "features/friends/friend_records.h"

#include <QVariant>

#include "shared/models/json_read.h"

namespace ostrim {

namespace {

using json::Key;

// The record's person; an absent or null "user" stands for one with no fields.
QJsonObject userOf(const QJsonObject& json) { return json::optionalObject(json, Key("user")).value_or(QJsonObject{}); }

// Whatever the value is, its text as a date-time in the zone it states; absent when it is
// none or does not parse (a malformed date never costs the whole list).
std::optional<DateTime> lenientDate(const QJsonObject& json, Key key)
{
    const QJsonValue v = json.value(key);
    if (json::isAbsent(v)) {
        return std::nullopt;
    }
    const QString text = v.isString() ? v.toString() : v.toVariant().toString();
    return DateTime::tryParse(text);
}

std::optional<QString> meaningfulText(const QJsonObject& json, Key key)
{
    std::optional<QString> text = json::optionalText(json, key);
    if (text && text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

int code(const QJsonObject& json, Key key) { return int(json::integerOr(json, key, 0)); }

} // namespace

FriendInfo FriendInfo::withStatus(int code) const
{
    FriendInfo copy = *this;
    copy.status = code;
    return copy;
}

FriendInfo FriendInfo::fromJson(const QJsonObject& json)
{
    const QJsonObject user = userOf(json);
    FriendInfo f;
    f.friendshipId = json::textOr(json, Key("friendship_id"), {});
    f.userId = json::textOr(user, Key("id"), {});
    f.username = json::textOr(user, Key("username"), {});
    f.displayName = json::optionalText(user, Key("display_name"));
    f.avatarUrl = json::optionalText(user, Key("avatar_url"));
    f.status = code(user, Key("status"));
    f.since = lenientDate(json, Key("since"));
    f.lastSeenAt = lenientDate(user, Key("last_seen_at"));
    f.statusText = meaningfulText(user, Key("status_text"));
    f.mutualServers = code(json, Key("mutual_servers"));
    return f;
}

PendingRequest PendingRequest::fromJson(const QJsonObject& json)
{
    const QJsonObject user = userOf(json);
    PendingRequest r;
    r.friendshipId = json::textOr(json, Key("friendship_id"), {});
    r.userId = json::textOr(user, Key("id"), {});
    r.username = json::textOr(user, Key("username"), {});
    r.displayName = json::optionalText(user, Key("display_name"));
    r.avatarUrl = json::optionalText(user, Key("avatar_url"));
    r.direction = json::textOr(json, Key("direction"), QStringLiteral("incoming"));
    r.sentAt = lenientDate(json, Key("sent_at"));
    return r;
}

} // namespace ostrim
