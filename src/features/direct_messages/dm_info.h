#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "features/servers/user_presence.h"

namespace ostrim {

// One direct-message conversation: a channel of the backend with the users taking part.
struct DmInfo {
    QString id;
    QString name;
    // As the backend sends them ("user_id", "display_name", "username", "avatar_url", "status").
    QList<QJsonObject> members;

    // Throws TypeError when "id" is not a text or a member is not an object; a missing or
    // null "name" reads as "Direct Message".
    static DmInfo fromJson(const QJsonObject& json);
    bool operator==(const DmInfo&) const = default;
};

// The person a conversation is with: the first member who is not the signed-in user, else
// the first member (a conversation with oneself), else an empty record.
QJsonObject dmCounterpart(const DmInfo& dm, const std::optional<QString>& ownId);

// A member's presence: the live presence when it has heard of the member, else the
// member's own "status" when it is a code from 0 to 3, else none (no dot is drawn).
std::optional<UserStatus> dmMemberPresence(const QJsonObject& member, const PresenceMap& presence);

// An unread count as a badge shows it: the number below 100, "99+" from there on.
QString unreadBadgeText(int count);

} // namespace ostrim
