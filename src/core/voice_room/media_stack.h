#pragma once

// Voice, audio devices and sounds need Qt Multimedia, the system's sound server and the voice
// engine: several megabytes that a user who never joins a call or hears a sound never needs.
// They live in a library of their own, opened the first time one of them is wanted.

#include <memory>

#include <QString>

#include "core/voice_room/audio_backend.h"
#include "core/voice_room/media_devices.h"
#include "core/voice_room/sound_player.h"
#include "core/voice_room/voice_api.h"
#include "core/voice_room/voice_room.h"

namespace ostrim::voice {

class MediaStack {
public:
    virtual ~MediaStack() = default;
    // Empty when the voice engine can be used here, else why not ("Voice is unavailable: ...").
    virtual QString engineProblem() = 0;
    // Rooms on the voice engine with the system's audio devices and screens, or with `audio`.
    virtual std::unique_ptr<VoiceRoom> createRoom(const RoomOptions& options) = 0;
    virtual std::unique_ptr<VoiceRoom> createRoom(const RoomOptions& options, std::shared_ptr<AudioBackend> audio) = 0;
    virtual std::shared_ptr<MediaDevices> mediaDevices() = 0;
    virtual std::unique_ptr<SoundPlayer> createSoundPlayer() = 0;
    // Engine handles this process holds now; every room gives its own back when disposed.
    virtual int liveEngineHandles() = 0;
};

// The stack, its library opened on the first call; null when the library cannot be opened,
// and then `why` says so.
OSTRIM_VOICE_API MediaStack* mediaStack(QString* why = nullptr);
// Whether the library has been opened in this process.
OSTRIM_VOICE_API bool mediaStackLoaded();

// A room from the stack, or, where the library cannot be opened, one whose joining fails
// with why.
OSTRIM_VOICE_API std::unique_ptr<VoiceRoom> createSystemVoiceRoom(const RoomOptions& options);

// The voice engine's state through the stack: empty when voice can be used, else the reason.
OSTRIM_VOICE_API QString voiceEngineProblem();

// The entry point the library exports, by this name, without C++ name mangling.
using MediaStackEntry = MediaStack* (*)();
inline constexpr const char* kMediaStackEntry = "ostrim_media_stack";

} // namespace ostrim::voice
