#pragma once

#include <memory>

#include "core/state/state_holder.h"
#include "core/storage/token_storage.h"

namespace ostrim {

// The token store over the platform's credential store, with the application's
// preference store for the plain copies of earlier builds.
std::shared_ptr<TokenStorage> makeDefaultTokenStorage();

// The one TokenStorage. Tests set their own (over in-memory stores) before anything reads it.
inline const state::StateProvider<std::shared_ptr<TokenStorage>> tokenStorageProvider{
    [](auto&) { return makeDefaultTokenStorage(); }};

} // namespace ostrim
