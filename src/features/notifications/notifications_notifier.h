#pragma once

#include <memory>

#include <QMap>
#include <QString>

#include "core/state/state_holder.h"
#include "features/notifications/notifications_state.h"

namespace ostrim {

// The notification centre's state for the signed-in user. It starts from nothing at every
// sign-in and sign-out, so counts never pass from one account to the next.
class NotificationsNotifier : public state::StateHolder<NotificationsState> {
public:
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
    // A server's system message as a toast: never listed, never held back.
    void showToast(const QString& body);

protected:
    void build() override;
};

inline const state::Provider<NotificationsNotifier> notificationsProvider{
    [] { return std::make_unique<NotificationsNotifier>(); }};

} // namespace ostrim
