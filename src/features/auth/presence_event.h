#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>

#include "core/network/realtime_frame.h"
#include "shared/models/user.h"

namespace ostrim {

// A "presence_update" of a realtime topic: "user_id" (text), "status" (integer) and
// optionally "manual_status" (integer). Malformed parts read as absent.
struct PresenceEvent {
    std::optional<QString> userId;
    QJsonValue status;
    QJsonValue manualStatus;

    // None for any other event.
    static std::optional<PresenceEvent> read(const RealtimeMessage& message);
    // What the user set by hand when given, else the reported status.
    std::optional<UserStatus> ownStatus() const;
    std::optional<UserStatus> reportedStatus() const;
};

// The status of a wire integer 0 to 3; none for anything else.
std::optional<UserStatus> userStatusFromWire(const QJsonValue& value);

} // namespace ostrim
