#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "features/notifications/app_notification.h"

namespace ostrim {

// What the signed-in user has not read: the notification list and the unread counters per
// channel and per direct message, with the server each counted channel belongs to.
struct NotificationsState {
    QList<AppNotification> notifications; // newest first
    int unreadFriendRequests = 0;
    QMap<QString, int> unreadDmCounts;      // direct-message channel id to its count
    QMap<QString, int> unreadChannelCounts; // channel id to its count; entries of 0 stay
    QMap<QString, QString> channelServerMap; // channel id to its server id
    std::optional<QString> activeChannelId;

    // Notifications not yet read.
    int totalUnread() const;
    int totalUnreadDms() const;
    // Whether some channel mapped to the server has an unread count above 0.
    bool serverHasUnread(const QString& serverId) const;
    // Every server with a channel whose count is above 0, found in one walk of the channels:
    // what a view asks for many servers at once.
    QSet<QString> serversWithUnread() const;

    bool operator==(const NotificationsState&) const = default;
};

} // namespace ostrim
