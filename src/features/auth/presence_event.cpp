/*
 * Turns a realtime message into a PresenceEvent; read() keeps both statuses as raw JSON, and their
 * type and range are checked only when a status is asked for.
 */
#include "features/auth/presence_event.h"

#include <cmath>

namespace ostrim {

std::optional<UserStatus> userStatusFromWire(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // JSON numbers are doubles, so 2.0 passes as 2 while 2.5, -1 and 4 give none; the cast below
    // only sees 0 to 3.
    const double n = value.toDouble();
    if (n != std::floor(n) || n < 0 || n > 3) {
        return std::nullopt;
    }
    return static_cast<UserStatus>(int(n));
}

std::optional<PresenceEvent> PresenceEvent::read(const RealtimeMessage& message)
{
    if (message.event != QLatin1String("presence_update")) {
        return std::nullopt;
    }
    PresenceEvent e;
    const QJsonValue id = message.payload.value(QStringLiteral("user_id"));
    if (id.isString()) {
        e.userId = id.toString();
    }
    e.status = message.payload.value(QStringLiteral("status"));
    e.manualStatus = message.payload.value(QStringLiteral("manual_status"));
    return e;
}

std::optional<UserStatus> PresenceEvent::ownStatus() const
{
    // A missing key reads as undefined and an explicit null as null; both fall back to status. A
    // manual value that is present but malformed, such as 7, gives none instead.
    const bool manualGiven = !manualStatus.isUndefined() && !manualStatus.isNull();
    return userStatusFromWire(manualGiven ? manualStatus : status);
}

std::optional<UserStatus> PresenceEvent::reportedStatus() const { return userStatusFromWire(status); }

} // namespace ostrim
