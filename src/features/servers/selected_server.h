#pragma once

#include <optional>

#include <QString>

#include "core/state/state_holder.h"

namespace ostrim {

// The server whose channels the channel pane shows; nothing means the direct-message home.
// Written only by the rail, the palette's server entries and the jump-to-server keys.
inline const state::StateProvider<std::optional<QString>> selectedServerIdProvider{};

} // namespace ostrim
