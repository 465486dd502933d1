#pragma once

#include <optional>

#include <QString>

namespace ostrim {

// The one voice state of the application; idle until a voice channel is connected.
struct VoiceSession {
    std::optional<QString> channelId;
    QString channelName;
    bool connected = false;
    bool muted = false;
    bool deafened = false;
    bool streaming = false;
    // The connection to the voice server dropped and the engine is trying to get it back:
    // nobody hears us meanwhile.
    bool reconnecting = false;
    // Connected, but the audio others send stopped coming: we are heard, they are not.
    bool noAudio = false;

    bool operator==(const VoiceSession&) const = default;
};

} // namespace ostrim
