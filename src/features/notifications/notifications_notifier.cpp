#include "features/notifications/notifications_notifier.h"

#include "features/auth/signed_in_user.h"

namespace ostrim {

void NotificationsNotifier::build()
{
    watchSignedInUserId(*this);
    set({});
}

void NotificationsNotifier::setServerChannelUnreads(const QMap<QString, int>& counts, const QString& serverId)
{
    NotificationsState next = value();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (!next.channelServerMap.contains(it.key())) {
            next.unreadChannelCounts.insert(it.key(), it.value());
        }
        next.channelServerMap.insert(it.key(), serverId);
    }
    set(std::move(next));
}

} // namespace ostrim
