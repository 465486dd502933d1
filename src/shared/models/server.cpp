/*
 * Reads a server from JSON and writes, prints and hashes it, each over the same eight fields.
 * Reading fills a local record and returns it only at the end, so an exception from one of the
 * json helpers leaves the caller without a half-read server.
 */
#include "shared/models/server.h"

#include "shared/models/json_read.h"
#include "shared/models/record_form.h"

namespace ostrim {

using namespace Qt::StringLiterals;

Server Server::fromJson(const QJsonObject &json)
{
    Server s;
    s.id = json::requireText(json, "id"_L1);
    s.name = json::requireText(json, "name"_L1);
    s.iconUrl = json::optionalText(json, "icon_url"_L1);
    s.ownerId = json::requireText(json, "owner_id"_L1);
    s.inviteCode = json::optionalText(json, "invite_code"_L1);
    s.isMember = json::flag(json, "is_member"_L1);
    s.memberCount = json::optionalInteger(json, "member_count"_L1);
    // Kept as parsed, with no conversion to local time, unlike the dates of a Message. Code that
    // shows or compares the two together has to convert first.
    s.createdAt = json::requireDate(json, "created_at"_L1);
    return s;
}

QJsonObject Server::toJson() const
{
    return {
        {"id"_L1, id},
        {"name"_L1, name},
        {"icon_url"_L1, json::orNull(iconUrl)},
        {"owner_id"_L1, ownerId},
        {"invite_code"_L1, json::orNull(inviteCode)},
        {"is_member"_L1, isMember},
        {"member_count"_L1, json::orNull(memberCount)},
        {"created_at"_L1, createdAt.toIso8601String()},
    };
}

QString Server::toString() const
{
    return detail::RecordText("Server")
        .field("id", id)
        .field("name", name)
        .field("iconUrl", iconUrl)
        .field("ownerId", ownerId)
        .field("inviteCode", inviteCode)
        .field("isMember", isMember)
        .field("memberCount", memberCount)
        .field("createdAt", createdAt)
        .done();
}

size_t qHash(const Server &s, size_t seed)
{
    // The comparison in the header is defaulted and takes in each member, so a new field belongs
    // here as well.
    return detail::RecordHash("Server", seed)
        .add(s.id)
        .add(s.name)
        .add(s.iconUrl)
        .add(s.ownerId)
        .add(s.inviteCode)
        .add(s.isMember)
        .add(s.memberCount)
        .add(s.createdAt)
        .done();
}

} // namespace ostrim
