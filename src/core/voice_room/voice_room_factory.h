#pragma once

// How the voice code makes a room: through this holder, so that a test replaces the
// factory with one that hands out scripted rooms.

#include <functional>
#include <memory>

#include "core/state/state_holder.h"
#include "core/voice_room/voice_room.h"

namespace ostrim::voice {

using VoiceRoomFactory = std::function<std::unique_ptr<VoiceRoom>(const RoomOptions&)>;

// Rooms on the voice engine with the system's audio devices and screens.
std::unique_ptr<VoiceRoom> createEngineVoiceRoom(const RoomOptions& options);

inline const state::StateProvider<VoiceRoomFactory> voiceRoomFactoryProvider{
    [](auto&) -> VoiceRoomFactory { return [](const RoomOptions& options) { return createEngineVoiceRoom(options); }; }};

} // namespace ostrim::voice
