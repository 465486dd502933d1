/*
 * Decodes a conversation from JSON and derives what views show of it: the other person, their
 * presence and the unread badge. Members stay raw JSON objects, so their fields are checked where
 * they are read, not on decoding.
 */
#include "features/direct_messages/dm_info.h"

#include <QJsonArray>

#include "shared/utils/decode_error.h"

namespace ostrim {

DmInfo DmInfo::fromJson(const QJsonObject& json)
{
    DmInfo dm;
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (!id.isString()) {
        throw TypeError(QStringLiteral("a direct message needs a text \"id\""));
    }
    dm.id = id.toString();
    const QJsonValue name = json.value(QStringLiteral("name"));
    dm.name = name.isString() ? name.toString() : QStringLiteral("Direct Message");
    // toArray() gives an empty array when "members" is missing or of another type, so the
    // conversation then has no members instead of failing.
    for (const QJsonValue& member : json.value(QStringLiteral("members")).toArray()) {
        if (!member.isObject()) {
            throw TypeError(QStringLiteral("a direct message member must be an object"));
        }
        dm.members.append(member.toObject());
    }
    return dm;
}

} // namespace ostrim

namespace ostrim {

QJsonObject dmCounterpart(const DmInfo& dm, const std::optional<QString>& ownId)
{
    for (const QJsonObject& member : dm.members) {
        const QJsonValue id = member.value(QStringLiteral("user_id"));
        // A member is passed over only when both ids are known and equal; without an own id the
        // first member is returned.
        if (!ownId || !id.isString() || id.toString() != *ownId) {
            return member;
        }
    }
    return dm.members.isEmpty() ? QJsonObject{} : dm.members.first();
}

std::optional<UserStatus> dmMemberPresence(const QJsonObject& member, const PresenceMap& presence)
{
    const QJsonValue id = member.value(QStringLiteral("user_id"));
    if (!id.isString()) {
        return std::nullopt;
    }
    if (const auto live = presence.constFind(id.toString()); live != presence.cend()) {
        return *live;
    }
    const QJsonValue status = member.value(QStringLiteral("status"));
    const double code = status.toDouble(-1);
    // A fraction such as 2.5 differs from its int value 2 and is refused, as is the -1 that stands
    // in for a status that is no number.
    if (!status.isDouble() || code != int(code) || code < 0 || code > 3) {
        return std::nullopt;
    }
    return static_cast<UserStatus>(int(code));
}

QString unreadBadgeText(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

} // namespace ostrim
