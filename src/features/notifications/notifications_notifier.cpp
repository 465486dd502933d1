#include "features/notifications/notifications_notifier.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include "core/logging/log_categories.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/topic_follow.h"
#include "core/settings/prefs_controller.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/friends/friends_notifier.h"
#include "features/notifications/native_notification_service.h"
#include "features/notifications/notification_endpoints.h"
#include "features/voice/notification_sound_service.h"
#include "features/notifications/toast_queue.h"
#include "features/servers/server_topics.h"
#include "features/voice/voice_session_notifier.h"
#include "shared/utils/shown_text.h"

using namespace Qt::Literals::StringLiterals;

namespace ostrim {

namespace {

// `object[outer][inner]` when that is a non-empty text.
std::optional<QString> nestedText(const QJsonObject& object, QLatin1String outer, QLatin1String inner)
{
    const QJsonValue v = object.value(outer).toObject().value(inner);
    if (v.isString() && !v.toString().isEmpty()) {
        return v.toString();
    }
    return std::nullopt;
}

std::optional<QString> textOf(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// A count as the backend may send it: a whole number, or its decimal text; anything else is 0.
int countOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d == double(qint64(d)) ? int(d) : 0;
    }
    if (value.isString()) {
        bool ok = false;
        const int n = value.toString().toInt(&ok, 10);
        return ok ? n : 0;
    }
    return 0;
}

} // namespace

void NotificationsNotifier::build()
{
    const std::optional<QString> userId = watchSignedInUserId(*this);
    set({});
    if (!userId) {
        return;
    }
    _setupListeners(*userId);
    _setupServerActivityListeners(*userId);
    // The desktop service readies itself in the background from now on; made at the first
    // notification instead, it would still be starting then and drop that notification.
    read(nativeNotificationServiceProvider.ref());
}

void NotificationsNotifier::_setupListeners(const QString& userId)
{
    QPointer<NotificationsNotifier> self(this);
    // The join and the listener of the user's topic, undone at disposal.
    followTopic(*this, QStringLiteral("user:") + userId, [self](const RealtimeMessage& m) {
        if (self) {
            self->_onUserEvent(m);
        }
    });
    // Every channel's count is set right after each return of the connection, whether or not
    // a view shows the channel: the lists nothing shows are not fetched again until shown,
    // and the badges are all that tells the user something happened in them meanwhile.
    followReconnects(*this, [self] {
        if (self) {
            self->_reconcileUnreadCounts();
        }
    });
}

void NotificationsNotifier::_setupServerActivityListeners(const QString& userId)
{
    QPointer<NotificationsNotifier> self(this);
    followServerTopics(*this, [self, userId](const RealtimeMessage& m) {
        if (self) {
            self->_onServerActivity(userId, m);
        }
    });
}

void NotificationsNotifier::_onUserEvent(const RealtimeMessage& message)
{
    const QString& event = message.event;
    const QJsonObject& payload = message.payload;
    const QString someone = QStringLiteral("Someone");
    if (event == QLatin1String("friend_request")) {
        const QString name = nestedText(payload, "from"_L1, "display_name"_L1).value_or(someone);
        _addNotification(isolated(name) + QStringLiteral(" sent you a friend request"), payload, QStringLiteral("Friend Request"),
                         event);
        update([](NotificationsState s) {
            ++s.unreadFriendRequests;
            return s;
        });
        container().invalidate(pendingRequestsProvider.ref());
    } else if (event == QLatin1String("friend_accepted")) {
        const QString name = nestedText(payload, "by"_L1, "display_name"_L1).value_or(someone);
        _addNotification(isolated(name) + QStringLiteral(" accepted your friend request"), payload, QStringLiteral("Friend Added"),
                         event);
        container().invalidate(friendsProvider.ref());
        container().invalidate(pendingRequestsProvider.ref());
    } else if (event == QLatin1String("new_dm")) {
        container().invalidate(dmsProvider.ref());
    } else if (event == QLatin1String("new_dm_message")) {
        // Counted even while the conversation is open: the message list clears it there.
        if (const std::optional<QString> channel = textOf(payload, "channel_id"_L1)) {
            update([&channel](NotificationsState s) {
                s.unreadDmCounts[*channel] = s.unreadDmCounts.value(*channel, 0) + 1;
                return s;
            });
        }
        const QString name = nestedText(payload, "sender"_L1, "display_name"_L1)
                                 .value_or(nestedText(payload, "sender"_L1, "username"_L1).value_or(someone));
        _addNotification(isolated(name) + QStringLiteral(" sent you a message"), payload, QStringLiteral("Direct Message"), event);
    } else if (event == QLatin1String("mention")) {
        _addNotification(textOf(payload, "message"_L1).value_or(QStringLiteral("You were mentioned")), payload,
                         QStringLiteral("Mentioned"), event);
    }
}

void NotificationsNotifier::_onServerActivity(const QString& userId, const RealtimeMessage& message)
{
    if (message.event != QLatin1String("channel_activity")) {
        return;
    }
    const std::optional<QString> channel = textOf(message.payload, "channel_id"_L1);
    const std::optional<QString> server = textOf(message.payload, "server_id"_L1);
    if (!channel || !server) {
        return;
    }
    if (textOf(message.payload, "author_id"_L1) == userId || value().activeChannelId == channel) {
        return;
    }
    NotificationsState next = value();
    const int count = next.unreadChannelCounts.value(*channel, 0) + 1;
    next.unreadChannelCounts.insert(*channel, count);
    next.channelServerMap.insert(*channel, *server);
    set(std::move(next));
    qCDebug(lcNotifications).noquote() << QStringLiteral("[Notifications] activity in %1 → %2 unread").arg(*channel).arg(count);
}

QCoro::Task<> NotificationsNotifier::_reconcileUnreadCounts()
{
    const state::BuildStamp build(*this);
    QStringList ids;
    QSet<QString> seen;
    const NotificationsState& s = value();
    for (const QList<QString>& keys : {s.unreadChannelCounts.keys(), s.channelServerMap.keys(), s.unreadDmCounts.keys()}) {
        for (const QString& id : keys) {
            if (id != s.activeChannelId && !seen.contains(id)) {
                seen.insert(id);
                ids << id;
            }
        }
    }
    if (ids.isEmpty()) {
        co_return;
    }
    try {
        const std::shared_ptr<ApiClient> api = read(apiClientProvider.ref()).value();
        const ApiResponse answer = co_await api->send(notification_endpoints::unreadCounts(ids));
        // Dropped when the user changed meanwhile: the counts belong to the previous one.
        if (!build.current()) {
            co_return;
        }
        const QJsonObject unread = answer.object().value(QLatin1String("unread")).toObject();
        NotificationsState next = value();
        for (auto it = unread.constBegin(); it != unread.constEnd(); ++it) {
            const QString id = it.key();
            if (id == next.activeChannelId) {
                continue;
            }
            const int count = countOf(it.value());
            if (next.channelServerMap.contains(id)) {
                next.unreadChannelCounts.insert(id, count);
            } else if (next.unreadDmCounts.contains(id)) {
                if (count == 0) {
                    next.unreadDmCounts.remove(id);
                } else {
                    next.unreadDmCounts.insert(id, count);
                }
            }
        }
        set(std::move(next));
    } catch (...) {
        // The counts stay as they are; the next reconnect tries again.
    }
}

bool NotificationsNotifier::_suppressed()
{
    const PrefsController& prefs = read(prefsProvider.ref());
    if (prefs.get(Prefs::suppressInDnd)) {
        const AuthState* session = read(authStateProvider.ref()).valueOrNull();
        if (session && session->currentUser && session->currentUser->status == UserStatus::dnd) {
            return true;
        }
    }
    if (prefs.get(Prefs::suppressInVoice)) {
        const VoiceSession& voice = read(voiceSessionProvider.ref()).value();
        if (voice.connected && voice.channelId) {
            return true;
        }
    }
    return false;
}

void NotificationsNotifier::_addNotification(const QString& body, const QJsonObject& payload, const QString& title,
                                             const QString& type)
{
    AppNotification notification{_nextId(), type, title, body, payload, false};
    update([&notification](NotificationsState s) {
        s.notifications.prepend(notification);
        s.notifications = s.notifications.mid(0, maxNotifications);
        return s;
    });
    if (_suppressed()) {
        return;
    }
    read(toastQueueProvider.ref()).push(notification);
    read(notificationSoundServiceProvider.ref()).value()->playNotification();
    if (read(prefsProvider.ref()).get(Prefs::desktopNotifications)) {
        read(nativeNotificationServiceProvider.ref()).value()->show(title, body, type);
    }
}

QString NotificationsNotifier::_nextId()
{
    static quint64 counter = 0;
    return QString::number(QDateTime::currentMSecsSinceEpoch()) + u'-' + QString::number(counter++);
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
    toast.id = _nextId();
    toast.type = QStringLiteral("system_message");
    toast.title = QStringLiteral("Server");
    toast.body = body;
    read(toastQueueProvider.ref()).push(toast);
    read(notificationSoundServiceProvider.ref()).value()->playNotification();
}

} // namespace ostrim
