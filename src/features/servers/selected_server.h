#pragma once

#include <optional>

#include <QString>

#include "core/state/state_holder.h"
#include "features/auth/signed_in_user.h"

namespace ostrim {

// The server whose channels the channel pane shows; nothing means the direct-message home.
// Written only by the rail, the palette's server entries and the jump-to-server keys. A
// change of the signed-in user (a sign-out too) takes it back home: the next account must
// not open on a server of the previous one.
inline const state::StateProvider<std::optional<QString>> selectedServerIdProvider{
    [](state::StateHolder<std::optional<QString>>& holder) {
        watchSignedInUserId(holder);
        return std::optional<QString>();
    }};

} // namespace ostrim
