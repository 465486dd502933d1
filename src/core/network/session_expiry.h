#pragma once

#include <QtGlobal>

#include "core/state/state_holder.h"

namespace ostrim {

// True once a token refresh has ended the session; the router resets it.
inline const state::StateProvider<bool> sessionExpiredProvider{[](auto&) { return false; }};

// How many times a token refresh has ended the session in this run. Every expiry changes
// it, so a listener hears each one, whether or not (and whenever) the flag above was reset.
inline const state::StateProvider<quint64> sessionExpiriesProvider{[](auto&) { return quint64(0); }};

} // namespace ostrim
