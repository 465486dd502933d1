#pragma once

// The voice room on the voice engine's native library. Capture and playback go through
// an AudioBackend (Qt Multimedia by default); screens are grabbed with QScreen.

#include <memory>

#include "core/voice_room/audio_backend.h"
#include "core/voice_room/voice_room.h"

namespace ostrim::voice {

std::unique_ptr<VoiceRoom> createEngineVoiceRoom(const RoomOptions& options, std::shared_ptr<AudioBackend> audio);

// Empty when the voice engine can be used here, else why not ("Voice is unavailable: ...").
QString engineLoadProblem();

// Engine handles this process holds now; every room gives its own back when disposed.
int liveEngineHandles();

} // namespace ostrim::voice
