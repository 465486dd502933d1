// The media library's entry point: the stack that the client asks for when voice, the audio
// devices or a sound is first wanted.

#include "core/media/system_media.h"
#include "core/voice_room/engine_room.h"
#include "core/voice_room/media_stack.h"

namespace ostrim::voice {

namespace {

class SystemMediaStack : public MediaStack {
public:
    QString engineProblem() override { return engineLoadProblem(); }
    std::unique_ptr<VoiceRoom> createRoom(const RoomOptions& options) override
    {
        return createEngineVoiceRoom(options, systemAudioBackend());
    }
    std::unique_ptr<VoiceRoom> createRoom(const RoomOptions& options, std::shared_ptr<AudioBackend> audio) override
    {
        return createEngineVoiceRoom(options, std::move(audio));
    }
    std::shared_ptr<MediaDevices> mediaDevices() override { return createSystemMediaDevices(); }
    std::unique_ptr<SoundPlayer> createSoundPlayer() override { return createSystemSoundPlayer(); }
    int liveEngineHandles() override { return ostrim::voice::liveEngineHandles(); }
};

} // namespace

} // namespace ostrim::voice

extern "C" Q_DECL_EXPORT ostrim::voice::MediaStack* ostrim_media_stack()
{
    static ostrim::voice::SystemMediaStack stack;
    return &stack;
}
