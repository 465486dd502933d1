#pragma once

#include <memory>

#include "core/network/connection_state.h"
#include "core/network/realtime_manager.h"
#include "core/state/state_holder.h"

namespace ostrim {

std::shared_ptr<RealtimeManager> buildRealtimeManager(state::StateHolder<std::shared_ptr<RealtimeManager>>& self);
ConnectionState buildConnectionState(state::StateHolder<ConnectionState>& self);

// The one RealtimeManager; read, not watched. Disposal disconnects it.
inline const state::StateProvider<std::shared_ptr<RealtimeManager>> realtimeManagerProvider{buildRealtimeManager};

// The manager's current state, then every later change.
inline const state::StateProvider<ConnectionState> connectionStateProvider{buildConnectionState};

} // namespace ostrim
