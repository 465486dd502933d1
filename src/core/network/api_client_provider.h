#pragma once

#include <memory>

#include "core/network/api_client.h"
#include "core/state/state_holder.h"

namespace ostrim {

// True once a token refresh has ended the session; the router resets it.
inline const state::StateProvider<bool> sessionExpiredProvider{[](auto&) { return false; }};

// How many times a token refresh has ended the session in this run. Every expiry changes
// it, so a listener hears each one, whether or not (and whenever) the flag above was reset.
inline const state::StateProvider<quint64> sessionExpiriesProvider{[](auto&) { return quint64(0); }};

std::shared_ptr<ApiClient> buildApiClient(state::StateHolder<std::shared_ptr<ApiClient>>& self);

// The one ApiClient. Callers read it at the moment of each request; they do not watch it.
inline const state::StateProvider<std::shared_ptr<ApiClient>> apiClientProvider{buildApiClient};

} // namespace ostrim
