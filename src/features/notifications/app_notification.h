#pragma once

#include <QJsonObject>
#include <QString>

namespace ostrim {

// One in-app notification: a friend request, an accepted request, a direct message, a
// mention or a system message.
struct AppNotification {
    QString id;
    QString type;
    QString title;
    QString body;
    QJsonObject payload; // the realtime event's payload as received
    bool read = false;

    bool operator==(const AppNotification&) const = default;
};

} // namespace ostrim
