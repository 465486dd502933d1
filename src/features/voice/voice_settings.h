#pragma once

#include <optional>
#include <variant>

#include <QHash>
#include <QString>

#include "core/state/state_holder.h"
#include "core/voice_room/voice_room_options.h"
#include "features/voice/screen_share_quality.h"

namespace ostrim {

// The voice settings: filled once at start-up by loadAudioSettings and changed only by the
// setters below (and the session's device switches), which also store them.

// A device id; none means the system's default.
inline const state::StateProvider<std::optional<QString>> selectedInputDeviceProvider{};
inline const state::StateProvider<std::optional<QString>> selectedOutputDeviceProvider{};
inline const state::StateProvider<bool> noiseSuppressionEnabledProvider{[](auto&) { return true; }};
inline const state::StateProvider<bool> echoCancellationEnabledProvider{[](auto&) { return true; }};
inline const state::StateProvider<bool> autoGainControlEnabledProvider{[](auto&) { return true; }};
// How bright a shown share is, 0.5 to 1.0: one setting for every share on screen.
inline const state::StateProvider<double> screenShareBrightnessProvider{[](auto&) { return 1.0; }};
inline const state::StateProvider<ScreenShareQuality> screenShareQualityProvider{};

// Per-user playback of the call, by user id: volume 0.0 to 2.0 (missing: 1.0) and the local
// mute (missing: false). Replaced by a changed copy on every write; emptied when the
// signed-in user changes.
inline const state::StateProvider<QHash<QString, double>> userVolumeProvider{};
inline const state::StateProvider<QHash<QString, bool>> userLocalMuteProvider{};

namespace voicekeys {
inline const QString inputDevice = QStringLiteral("audio_input_device_id");
inline const QString outputDevice = QStringLiteral("audio_output_device_id");
inline const QString noiseSuppression = QStringLiteral("noise_suppression");
inline const QString echoCancellation = QStringLiteral("echo_cancellation");
inline const QString autoGainControl = QStringLiteral("auto_gain_control");
inline const QString brightness = QStringLiteral("screen_share_brightness");
inline const QString resolution = QStringLiteral("screen_share_resolution");
inline const QString fps = QStringLiteral("screen_share_fps");
} // namespace voicekeys

// Reads the stored voice settings into their holders, each field on its own with its
// fallback. A failing preference store reaches the caller.
void loadAudioSettings(state::Container& container);

using AudioSettingValue = std::variant<QString, bool, double, qint64>;
// Writes one preference by the value's type. Callers do not wait: a failed write is logged.
void saveAudioSetting(state::Container& container, const QString& key, const AudioSettingValue& value);

// Stores a new quality and re-publishes a running share at it; an equal quality does nothing.
void setScreenShareQuality(state::Container& container, const ScreenShareQuality& quality);
// Stores a new brightness, kept within 0.5 to 1.0.
void setScreenShareBrightness(state::Container& container, double value);
double clampBrightness(double value);

// What the room captures and publishes with, from the settings.
voice::AudioCaptureOptions currentCaptureOptions(state::Container& container);
voice::ScreenShareCaptureOptions buildScreenShareCaptureOptions(const std::optional<QString>& sourceId,
                                                                const ScreenShareQuality& quality);
voice::VideoPublishOptions buildScreenSharePublishOptions(const ScreenShareQuality& quality);
voice::RoomOptions buildRoomOptions(state::Container& container);

} // namespace ostrim
