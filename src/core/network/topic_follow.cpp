/*
 * Ties realtime reconnects and topics to a holder's lifetime: followTopic builds on
 * refetchOnReconnect, which builds on followReconnects, and what they set up is undone through the
 * holder's onDispose.
 */
#include "core/network/topic_follow.h"

#include "core/network/realtime_providers.h"

namespace ostrim {

void followReconnects(state::Holder& holder, std::function<void()> onReconnect)
{
    const std::shared_ptr<RealtimeManager> realtime = holder.read(realtimeManagerProvider.ref()).value();
    const auto connection = QObject::connect(realtime.get(), &RealtimeManager::connectionState, &holder,
                                             [onReconnect = std::move(onReconnect)](ConnectionState s) {
                                                 // The first connect after this call counts too; a
                                                 // manager that is already connected triggers nothing
                                                 // until it connects again.
                                                 if (s == ConnectionState::connected) {
                                                     onReconnect();
                                                 }
                                             });
    holder.onDispose([connection] { QObject::disconnect(connection); });
}

void refetchOnReconnect(state::Holder& holder, std::function<void()> refetch)
{
    followReconnects(holder, [&holder, refetch = std::move(refetch)] { holder.refetchWhenWatched(refetch); });
}

void followTopic(state::Holder& holder, const QString& topic, RealtimeManager::Listener onEvent,
                 std::function<void()> refetch)
{
    const std::shared_ptr<RealtimeManager> realtime = holder.read(realtimeManagerProvider.ref()).value();
    realtime->joinTopic(topic);
    const RealtimeManager::Unsubscribe unsubscribe = realtime->subscribe(topic, std::move(onEvent));
    // Joins are counted: with two holders on one topic, the first disposal takes the count from 2
    // to 1 and the other still follows. The closure owns a share of the manager meanwhile.
    holder.onDispose([realtime, topic, unsubscribe] {
        unsubscribe();
        realtime->leaveTopic(topic);
    });
    if (refetch) {
        refetchOnReconnect(holder, std::move(refetch));
    }
}

} // namespace ostrim
