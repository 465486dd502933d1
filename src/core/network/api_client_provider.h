#pragma once

#include <memory>

#include "core/network/api_client.h"
#include "core/network/session_expiry.h"
#include "core/state/state_holder.h"

namespace ostrim {

std::shared_ptr<ApiClient> buildApiClient(state::StateHolder<std::shared_ptr<ApiClient>>& self);

// The one ApiClient. Callers read it at the moment of each request; they do not watch it.
inline const state::StateProvider<std::shared_ptr<ApiClient>> apiClientProvider{buildApiClient};

} // namespace ostrim
