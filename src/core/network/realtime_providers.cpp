/*
 * Builds the shared realtime manager from the token storage, endpoints and timings, and mirrors
 * its connection state into a provider value. The manager renews tokens through a callback that
 * reaches the REST client by way of the container. The state builder watches the manager's
 * provider and follows its signal until disposal.
 */
#include "core/network/realtime_providers.h"

#include <QPointer>

#include "core/network/api_client_provider.h"
#include "core/network/network_config.h"
#include "core/storage/token_storage_provider.h"

namespace ostrim {

std::shared_ptr<RealtimeManager> buildRealtimeManager(state::StateHolder<std::shared_ptr<RealtimeManager>>& self)
{
    auto storage = self.watch(tokenStorageProvider.ref()).value();
    const Endpoints endpoints = self.watch(endpointsProvider.ref()).value();
    const NetworkTimings timings = self.watch(networkTimingsProvider.ref()).value();
    // The options are filled by position, so this order must match the fields of RealtimeOptions;
    // openTimeout, the last, is left out and keeps its default of 10000 ms.
    auto manager = std::make_shared<RealtimeManager>(
        storage, RealtimeOptions{endpoints.websocketUrl, timings.reconnectBase, timings.reconnectCap, timings.heartbeatInterval,
                                 RealtimeOptions().maxIncomingMessageBytes, timings.heartbeatReplyTimeout});
    // Read when a renewal is asked for, not watched: the REST client lives as long as this.
    QPointer<state::Container> container(&self.container());
    manager->setTokenRenewal([container]() -> QCoro::Task<bool> {
        if (!container) {
            co_return false;
        }
        const std::shared_ptr<ApiClient> api = container->read(apiClientProvider.ref()).value();
        co_return co_await api->renewTokens();
    });
    // Weak, so that this closure does not itself keep the manager alive.
    self.onDispose([weak = std::weak_ptr<RealtimeManager>(manager)] {
        if (auto m = weak.lock()) {
            m->dispose();
        }
    });
    return manager;
}

ConnectionState buildConnectionState(state::StateHolder<ConnectionState>& self)
{
    const std::shared_ptr<RealtimeManager> manager = self.watch(realtimeManagerProvider.ref()).value();
    const auto connection = QObject::connect(manager.get(), &RealtimeManager::connectionState, &self,
                                             [holder = &self](ConnectionState s) { holder->set(s); });
    self.onDispose([connection] { QObject::disconnect(connection); });
    // The signal is not replayed on connecting, so the current state has to be the starting value.
    return manager->state();
}

} // namespace ostrim
