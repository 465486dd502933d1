/*
 * Looks the client up again on each call, so callers need not hold one between requests.
 */
#include "core/network/api_access.h"

#include <stdexcept>

#include "core/network/api_client_provider.h"

namespace ostrim {

std::shared_ptr<ApiClient> apiClientOf(const QPointer<state::Container>& container)
{
    if (!container) {
        throw std::runtime_error("the state container is gone");
    }
    return container->read(apiClientProvider.ref()).value();
}

} // namespace ostrim
