#pragma once

// How the voice code makes a room: through this holder, so that a test replaces the
// factory with one that hands out scripted rooms.

#include <functional>
#include <memory>

#include "core/state/state_holder.h"
#include "core/voice_room/media_stack.h"
#include "core/voice_room/voice_room.h"

namespace ostrim::voice {

using VoiceRoomFactory = std::function<std::unique_ptr<VoiceRoom>(const RoomOptions&)>;

// Rooms on the voice engine with the system's audio devices and screens, from the media
// library, opened by the first room (createSystemVoiceRoom).
inline const state::StateProvider<VoiceRoomFactory> voiceRoomFactoryProvider{
    [](auto&) -> VoiceRoomFactory { return [](const RoomOptions& options) { return createSystemVoiceRoom(options); }; }};

} // namespace ostrim::voice
