#pragma once

// The media library's own pieces over Qt Multimedia (see core/voice_room/media_stack.h).

#include <memory>

#include "core/voice_room/media_devices.h"
#include "core/voice_room/sound_player.h"

namespace ostrim {

std::shared_ptr<MediaDevices> createSystemMediaDevices();

namespace voice {
std::unique_ptr<SoundPlayer> createSystemSoundPlayer();
} // namespace voice

} // namespace ostrim
