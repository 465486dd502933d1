#pragma once

#include <functional>

#include <QString>

#include "core/network/realtime_manager.h"
#include "core/state/container.h"

namespace ostrim {

// Calls `onReconnect` on every return of the realtime connection to connected, until the
// holder's next disposal.
void followReconnects(state::Holder& holder, std::function<void()> onReconnect);

// Calls `refetch` for every return of the realtime connection, until the holder's next
// disposal: at once while a view watches the holder, else once the next watch begins (what
// was missed meanwhile is only in a fresh answer, and what no view shows need not be asked
// for until one does).
void refetchOnReconnect(state::Holder& holder, std::function<void()> refetch);

// Follows one realtime topic for the holder until its next disposal: a counted join, a
// listener for the topic's events and the refetch after each reconnect (when given, as
// refetchOnReconnect runs it), undone in that order.
void followTopic(state::Holder& holder, const QString& topic, RealtimeManager::Listener onEvent,
                 std::function<void()> refetch = {});

} // namespace ostrim
