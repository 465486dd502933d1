#pragma once

#include <functional>

#include "core/network/connection_state.h"
#include "core/state/container.h"

namespace ostrim {

// What the connection banner reads of the realtime connection: the client's own state, not
// the published one, which trails it by a turn (a new session's shell may still be told of
// the previous session's end), and whether this session has tried to connect yet.
struct ConnectionStatus {
    bool tried = false;
    ConnectionState state = ConnectionState::disconnected;
    int reconnectAttempts = 0;
};
ConnectionStatus connectionStatus(state::Container& container);

// Calls `changed` after every change of the published state, while the watch is kept.
[[nodiscard]] state::Watch watchConnection(state::Container& container, std::function<void()> changed);

// Tries to connect again now instead of at the next attempt.
void retryConnectionNow(state::Container& container);

} // namespace ostrim
