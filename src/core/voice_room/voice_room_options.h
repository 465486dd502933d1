#pragma once

// What a room is created, captured and published with.

#include <optional>

#include <QString>

namespace ostrim::voice {

struct VideoEncoding {
    qint64 maxBitrate = 0; // bit/s
    double maxFramerate = 0;
    bool operator==(const VideoEncoding&) const = default;
};

struct VideoParameters {
    int width = 0;
    int height = 0;
    VideoEncoding encoding;
    bool operator==(const VideoParameters&) const = default;
};

struct AudioCaptureOptions {
    std::optional<QString> deviceId; // none: the system default
    bool noiseSuppression = true;
    bool echoCancellation = true;
    bool autoGainControl = true;
    bool highPassFilter = false;
    bool operator==(const AudioCaptureOptions&) const = default;
};

struct ScreenShareCaptureOptions {
    std::optional<QString> sourceId; // a capture source id; none: the first screen
    VideoParameters params;
    double maxFrameRate = 30;
    bool captureScreenAudio = false; // only false is supported
    bool operator==(const ScreenShareCaptureOptions&) const = default;
};

enum class DegradationPreference { balanced, maintainFramerate, maintainResolution };

struct VideoPublishOptions {
    QString videoCodec = QStringLiteral("vp8"); // "vp8", "vp9", "h264", "av1"
    std::optional<VideoEncoding> videoEncoding;
    bool simulcast = true;
    DegradationPreference degradationPreference = DegradationPreference::balanced;
    bool operator==(const VideoPublishOptions&) const = default;
};

struct AudioPublishOptions {
    bool dtx = true;
    bool red = true;
    qint64 audioBitrate = 32000; // bit/s
    bool operator==(const AudioPublishOptions&) const = default;
};

struct RoomOptions {
    AudioCaptureOptions defaultAudioCaptureOptions;
    ScreenShareCaptureOptions defaultScreenShareCaptureOptions;
    VideoPublishOptions defaultVideoPublishOptions;
    AudioPublishOptions defaultAudioPublishOptions;
    bool adaptiveStream = true;
    bool dynacast = true;
    bool operator==(const RoomOptions&) const = default;
};

// A media device as the session names it ({id, label, kind, group}).
struct MediaDeviceInfo {
    QString deviceId;
    QString label;
    QString kind; // "audioinput", "audiooutput"
    QString groupId;
    bool operator==(const MediaDeviceInfo&) const = default;
};

} // namespace ostrim::voice
