/*
 * Builds the REST client from the token storage, endpoints and time-outs held by other providers,
 * and turns the client's session-expired callback into state that the rest of the program can
 * read.
 */
#include "core/network/api_client_provider.h"

#include <QPointer>

#include "core/network/build_settings.h"
#include "core/network/network_config.h"
#include "core/storage/token_storage_provider.h"

namespace ostrim {

std::shared_ptr<ApiClient> buildApiClient(state::StateHolder<std::shared_ptr<ApiClient>>& self)
{
    auto storage = self.watch(tokenStorageProvider.ref()).value();
    const Endpoints endpoints = self.watch(endpointsProvider.ref()).value();
    const NetworkTimings timings = self.watch(networkTimingsProvider.ref()).value();
    setCurrentBackend(endpoints.apiBaseUrl);
    ApiClientOptions options;
    options.baseUrl = endpoints.apiBaseUrl;
    options.connectTimeout = timings.connectTimeout;
    options.receiveTimeout = timings.receiveTimeout;
    options.refreshConnectTimeout = timings.refreshConnectTimeout;
    options.refreshReceiveTimeout = timings.refreshReceiveTimeout;
    options.answerDeadline = timings.answerDeadline;
    // Weak, because the callback lives inside the client and may run after the container is gone.
    QPointer<state::Container> container(&self.container());
    return std::make_shared<ApiClient>(storage, [container] {
        if (container) {
            // The count rises with each expiry, so a further one still shows when the flag below
            // is already true.
            auto& expiries = container->read(sessionExpiriesProvider.ref());
            expiries.set(expiries.value() + 1);
        }
        // Checked again so that this step does not rely on the container having outlived the one
        // above.
        if (container) {
            container->read(sessionExpiredProvider.ref()).set(true);
        }
    }, options);
}

} // namespace ostrim
