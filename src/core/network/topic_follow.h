#pragma once

#include <functional>

#include <QString>

#include "core/network/realtime_manager.h"
#include "core/state/container.h"

namespace ostrim {

// Calls `onReconnect` on every return of the realtime connection to connected, until the
// holder's next disposal.
void followReconnects(state::Holder& holder, std::function<void()> onReconnect);

// Follows one realtime topic for the holder until its next disposal: a counted join, a
// listener for the topic's events and the reconnect callback (when given), undone in that order.
void followTopic(state::Holder& holder, const QString& topic, RealtimeManager::Listener onEvent,
                 std::function<void()> onReconnect = {});

} // namespace ostrim
