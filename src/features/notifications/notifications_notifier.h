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

protected:
    void build() override;
};

inline const state::Provider<NotificationsNotifier> notificationsProvider{
    [] { return std::make_unique<NotificationsNotifier>(); }};

} // namespace ostrim
