#pragma once

#include <QString>

#include "features/voice/presentation/voice_channel_view.h"
#include "features/voice/presentation/voice_user_tile.h"

namespace ostrim::testing {

// The tile the channel view shows for `userId`, or null while it shows none.
inline ::ostrim::detail::VoiceUserTile* tileOf(const VoiceChannelView* view, const QString& userId)
{
    for (auto* tile : view->userTiles()) {
        if (tile->info().userId == userId) {
            return tile;
        }
    }
    return nullptr;
}

} // namespace ostrim::testing
