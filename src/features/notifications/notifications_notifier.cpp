#include "features/notifications/notifications_notifier.h"

#include <QUuid>

#include "features/auth/signed_in_user.h"
#include "features/notifications/notification_sound_service.h"
#include "features/notifications/toast_queue.h"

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

void NotificationsNotifier::setActiveChannel(const QString& channelId)
{
    NotificationsState next = value();
    next.activeChannelId = channelId;
    set(std::move(next));
}

void NotificationsNotifier::clearActiveChannel(const QString& channelId)
{
    if (value().activeChannelId != channelId) {
        return;
    }
    NotificationsState next = value();
    next.activeChannelId.reset();
    set(std::move(next));
}

void NotificationsNotifier::clearChannelUnread(const QString& channelId)
{
    NotificationsState next = value();
    next.unreadChannelCounts.insert(channelId, 0);
    set(std::move(next));
}

void NotificationsNotifier::clearDmUnread(const QString& channelId)
{
    NotificationsState next = value();
    next.unreadDmCounts.remove(channelId);
    set(std::move(next));
}

void NotificationsNotifier::markAllRead()
{
    NotificationsState next = value();
    for (AppNotification& n : next.notifications) {
        n.read = true;
    }
    next.unreadFriendRequests = 0;
    set(std::move(next));
}

void NotificationsNotifier::showToast(const QString& body)
{
    AppNotification toast;
    toast.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    toast.type = QStringLiteral("system_message");
    toast.title = QStringLiteral("Server");
    toast.body = body;
    read(toastQueueProvider.ref()).push(toast);
    read(notificationSoundServiceProvider.ref()).value()->playNotification();
}

} // namespace ostrim
