#pragma once

#include <memory>

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/network/realtime_frame.h"
#include "core/state/state_holder.h"
#include "features/notifications/notifications_state.h"

namespace ostrim {

// The notification centre of the signed-in user: it turns the events of the user's topic
// and of every server's topic into notifications and unread counts, reconciles the counts
// with the backend after every reconnect, and shows, sounds and raises on the desktop what
// the user is not holding back (do not disturb, in voice). It starts from nothing at every
// sign-in and sign-out, so nothing passes from one account to the next.
class NotificationsNotifier : public state::StateHolder<NotificationsState> {
public:
    // The most notifications kept; older ones drop off the end.
    static constexpr int maxNotifications = 50;

    // Seeds the counts of a server's channels from its channel list: a channel's count is
    // taken only while the channel is not yet mapped to a server (counts the centre already
    // follows are never overwritten), and every listed channel is mapped to `serverId`.
    // Publishes only when that changes something.
    void setServerChannelUnreads(const QMap<QString, int>& counts, const QString& serverId);

    // The channel (or direct message) open on screen; cleared only by the one that set it.
    void setActiveChannel(const QString& channelId);
    void clearActiveChannel(const QString& channelId);
    // A channel's count becomes 0 (its entry stays); a direct message's count goes away.
    void clearChannelUnread(const QString& channelId);
    void clearDmUnread(const QString& channelId);
    // Every notification is read and the friend-request count is 0; message counts stay.
    void markAllRead();
    // A server's system message as a toast with the notification sound: never listed,
    // never held back, never on the desktop.
    void showToast(const QString& body);

    // Whether toasts, sounds and desktop notifications are held back now.
    bool _suppressed();

protected:
    void build() override;

private:
    void _setupListeners(const QString& userId);
    void _setupServerActivityListeners(const QString& userId);
    void _onUserEvent(const RealtimeMessage& message);
    void _onServerActivity(const QString& userId, const RealtimeMessage& message);
    QCoro::Task<> _reconcileUnreadCounts();
    void _addNotification(const QString& body, const QJsonObject& payload, const QString& title, const QString& type);
    // Milliseconds since the epoch, "-", and a counter of the process.
    static QString _nextId();
};

inline const state::Provider<NotificationsNotifier> notificationsProvider{
    [] { return std::make_unique<NotificationsNotifier>(); }};

} // namespace ostrim
