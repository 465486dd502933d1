#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

#include "shared/utils/date_time.h"

namespace ostrim {

// A friend, or a user the signed-in user has blocked (the blocked list uses the same
// record). The person's fields come from the record's "user" object.
struct FriendInfo {
    QString friendshipId;
    QString userId;
    QString username;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    // The presence code as sent (0 offline, 1 online, 2 idle, 3 dnd); views map it.
    int status = 0;
    std::optional<DateTime> since;
    std::optional<DateTime> lastSeenAt;
    // Absent when the backend sent none, or only white space.
    std::optional<QString> statusText;
    int mutualServers = 0;

    QString name() const { return displayName.value_or(username); }
    // The same person with a live presence code in place of the loaded one.
    FriendInfo withStatus(int code) const;

    // Throws TypeError (shared/utils/decode_error.h) for a text or number of the wrong
    // JSON type; a missing or null "user" reads as an empty one, and a date that does not
    // parse reads as absent.
    static FriendInfo fromJson(const QJsonObject& json);
    bool operator==(const FriendInfo&) const = default;
};

// A friend request, received ("incoming") or sent by the signed-in user (any other
// direction).
struct PendingRequest {
    QString friendshipId;
    QString userId;
    QString username;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    QString direction = QStringLiteral("incoming");
    std::optional<DateTime> sentAt;

    QString name() const { return displayName.value_or(username); }
    bool isIncoming() const { return direction == QLatin1String("incoming"); }

    // Read by the same rules as FriendInfo::fromJson; a missing "direction" is "incoming".
    static PendingRequest fromJson(const QJsonObject& json);
    bool operator==(const PendingRequest&) const = default;
};

} // namespace ostrim
