#include "features/notifications/notifications_state.h"

namespace ostrim {

int NotificationsState::totalUnread() const
{
    int n = 0;
    for (const AppNotification& notification : notifications) {
        n += notification.read ? 0 : 1;
    }
    return n;
}

int NotificationsState::totalUnreadDms() const
{
    int sum = 0;
    for (int count : unreadDmCounts) {
        sum += count;
    }
    return sum;
}

bool NotificationsState::serverHasUnread(const QString& serverId) const
{
    for (auto it = channelServerMap.cbegin(); it != channelServerMap.cend(); ++it) {
        if (it.value() == serverId && unreadChannelCounts.value(it.key(), 0) > 0) {
            return true;
        }
    }
    return false;
}

QSet<QString> NotificationsState::serversWithUnread() const
{
    QSet<QString> servers;
    for (auto it = channelServerMap.cbegin(); it != channelServerMap.cend(); ++it) {
        if (unreadChannelCounts.value(it.key(), 0) > 0) {
            servers.insert(it.value());
        }
    }
    return servers;
}

} // namespace ostrim
