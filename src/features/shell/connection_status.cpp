/*
 * Links the shell to the realtime connection. The change callback carries no values, so whoever is
 * notified calls connectionStatus() for the current ones.
 */
#include "features/shell/connection_status.h"

#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"

namespace ostrim {

ConnectionStatus connectionStatus(state::Container& container)
{
    // Holding the shared_ptr keeps one manager alive across all three reads.
    const std::shared_ptr<RealtimeManager> manager = container.read(realtimeManagerProvider.ref()).value();
    return {manager->hasTried(), manager->state(), manager->reconnectAttempts()};
}

state::Watch watchConnection(state::Container& container, std::function<void()> changed)
{
    return container.watch(connectionStateProvider.ref(), std::move(changed));
}

void retryConnectionNow(state::Container& container) { container.read(realtimeManagerProvider.ref()).value()->retryNow(); }

} // namespace ostrim
