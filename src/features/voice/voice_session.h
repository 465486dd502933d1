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

    bool operator==(const VoiceSession&) const = default;
};

} // namespace ostrim
