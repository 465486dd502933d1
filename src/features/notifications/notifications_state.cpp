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
    // From the counts: most are 0 and cost no look-up, where a walk of the channels looked
    // each one's count up (10 ms for the 20,000 channels of 5,000 servers).
    QSet<QString> servers;
    for (auto it = unreadChannelCounts.cbegin(); it != unreadChannelCounts.cend(); ++it) {
        if (it.value() > 0) {
            if (const auto server = channelServerMap.constFind(it.key()); server != channelServerMap.cend()) {
                servers.insert(server.value());
            }
        }
    }
    return servers;
}

} // namespace ostrim
