#include "shared/models/user_profile.h"

#include "shared/models/json_read.h"

namespace ostrim {

using namespace Qt::StringLiterals;

namespace {

UserStatus clampedStatus(const QJsonObject &json)
{
    // Clamping the number itself gives the same result as truncating first, and keeps
    // huge values from overflowing the conversion.
    const double wire = json::optionalNumber(json, "status"_L1).value_or(0);
    if (wire < 1)
        return UserStatus::offline;
    if (wire >= 3)
        return UserStatus::dnd;
    return static_cast<UserStatus>(static_cast<int>(wire));
}

} // namespace

MutualServerInfo MutualServerInfo::fromJson(const QJsonObject &json)
{
    return {
        json::textOr(json, "id"_L1, {}),
        json::textOr(json, "name"_L1, {}),
        json::optionalText(json, "icon_url"_L1),
    };
}

UserProfile UserProfile::fromJson(const QJsonObject &json)
{
    UserProfile p;
    p.status = clampedStatus(json);
    p.id = json::textOr(json, "id"_L1, {});
    p.username = json::textOr(json, "username"_L1, {});
    p.displayName = json::textOr(json, "display_name"_L1, {});
    p.avatarUrl = json::optionalText(json, "avatar_url"_L1);
    p.bannerUrl = json::optionalText(json, "banner_url"_L1);
    p.bio = json::optionalText(json, "bio"_L1);
    p.statusText = json::optionalText(json, "status_text"_L1);
    p.bot = json::flag(json, "bot"_L1);
    p.mutualServers = json::integerOr(json, "mutual_servers"_L1, 0);
    // Entries that are not objects are skipped rather than failing the profile.
    for (const QJsonValueConstRef entry : json::listOrEmpty(json, "mutual_server_list"_L1)) {
        if (entry.isObject())
            p.mutualServerList.append(MutualServerInfo::fromJson(entry.toObject()));
    }
    if (const auto created = json::optionalText(json, "created_at"_L1))
        p.createdAt = DateTime::tryParse(*created);
    return p;
}

} // namespace ostrim
