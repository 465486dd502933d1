/*
 * Carries the voice settings from the preference map into the state holders, and from the holders
 * into the option structs a voice room is set up with. Loading fills the holders directly, without
 * going through the setters, so it writes nothing back and leaves a session alone. The setters
 * change the holder first and store afterwards, so a write that fails with a logged error still
 * leaves the new value in force. The option builders read holders and not preferences: built
 * before loading, they would carry the holders' defaults.
 */
#include "features/voice/voice_settings.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

#include "core/logging/log_categories.h"
#include "core/settings/prefs_controller.h"
#include "features/voice/voice_session_notifier.h"

namespace ostrim {

namespace {

// The result points into the map, so it is valid only while that entry stays in place. A missing
// key gives null.
const PreferenceStore::Value* stored(const PrefMap& map, const QString& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// A value of another type counts as missing, so the caller's fallback applies instead of a
// conversion.
std::optional<QString> storedText(const PrefMap& map, const QString& key)
{
    const auto* v = stored(map, key);
    const QString* text = v ? std::get_if<QString>(v) : nullptr;
    return text ? std::optional<QString>(*text) : std::nullopt;
}

std::optional<bool> storedBool(const PrefMap& map, const QString& key)
{
    const auto* v = stored(map, key);
    const bool* b = v ? std::get_if<bool>(v) : nullptr;
    return b ? std::optional<bool>(*b) : std::nullopt;
}

// A real stored as a whole number still reads as that number.
std::optional<double> storedReal(const PrefMap& map, const QString& key)
{
    const auto* v = stored(map, key);
    if (!v) {
        return std::nullopt;
    }
    // NaN and infinity drop through to none, so no caller has to deal with them.
    if (const double* d = std::get_if<double>(v); d && std::isfinite(*d)) {
        return *d;
    }
    if (const qint64* i = std::get_if<qint64>(v)) {
        return double(*i);
    }
    return std::nullopt;
}

// An integer stored as a whole real (3.0) still reads as that integer.
std::optional<qint64> storedInteger(const PrefMap& map, const QString& key)
{
    const auto* v = stored(map, key);
    if (!v) {
        return std::nullopt;
    }
    if (const qint64* i = std::get_if<qint64>(v)) {
        return *i;
    }
    // A fraction such as 3.5 gives none and is not rounded. Below 1e15 a double still holds each
    // whole number exactly and the cast cannot overflow.
    if (const double* d = std::get_if<double>(v); d && std::isfinite(*d) && std::trunc(*d) == *d &&
                                                   std::abs(*d) < 1e15) {
        return qint64(*d);
    }
    return std::nullopt;
}

} // namespace

double clampBrightness(double value)
{
    // Tested first because NaN compares false with both bounds, and std::clamp would hand it back
    // unchanged. Infinity needs no test: it clamps to 1.0.
    if (std::isnan(value)) {
        return 1.0;
    }
    return std::clamp(value, 0.5, 1.0);
}

void loadAudioSettings(state::Container& container)
{
    // The preferences have to be loaded into their holder before this runs, as main does;
    // otherwise the fallbacks below would win over the stored choices.
    const PrefMap& map = container.read(prefsProvider.ref()).value();
    // A missing device id leaves the holder as it is, while the switches further down are set even
    // when nothing is stored.
    if (const auto input = storedText(map, voicekeys::inputDevice)) {
        container.read(selectedInputDeviceProvider.ref()).set(*input);
    }
    if (const auto output = storedText(map, voicekeys::outputDevice)) {
        container.read(selectedOutputDeviceProvider.ref()).set(*output);
    }
    container.read(noiseSuppressionEnabledProvider.ref()).set(storedBool(map, voicekeys::noiseSuppression).value_or(true));
    container.read(echoCancellationEnabledProvider.ref()).set(storedBool(map, voicekeys::echoCancellation).value_or(true));
    container.read(autoGainControlEnabledProvider.ref()).set(storedBool(map, voicekeys::autoGainControl).value_or(true));
    // The fallback covers a missing value and the clamp a stored one out of range: 0.2 is loaded
    // as 0.5.
    container.read(screenShareBrightnessProvider.ref())
        .set(clampBrightness(storedReal(map, voicekeys::brightness).value_or(1.0)));
    // Resolution and frame rate share one holder, so both are read before it is set; either may be
    // missing on its own.
    container.read(screenShareQualityProvider.ref())
        .set(readScreenShareQuality(storedText(map, voicekeys::resolution), storedInteger(map, voicekeys::fps)));
}

void saveAudioSetting(state::Container& container, const QString& key, const AudioSettingValue& value)
{
    try {
        // The visitor passes on the alternative the variant holds, so a bool is stored as a bool
        // and storedBool finds it again at the next start.
        std::visit([&](const auto& v) { container.read(prefsProvider.ref()).setValue(key, PreferenceStore::Value(v)); },
                   value);
    } catch (const std::exception& e) {
        qCWarning(lcVoice).noquote() << "[Voice] could not store" << key << ":" << e.what();
    }
}

void setScreenShareQuality(state::Container& container, const ScreenShareQuality& quality)
{
    auto& holder = container.read(screenShareQualityProvider.ref());
    // Ends here before any write, so choosing the current quality again does not disturb a running
    // share.
    if (holder.value() == quality) {
        return;
    }
    // Set before the session is told, so that options built from the holder from here on carry the
    // new quality.
    holder.set(quality);
    // Stored under two keys, the resolution by name and the frame rate as an integer, the forms
    // loadAudioSettings asks for. The writes are separate, so one can fail while the other is
    // kept.
    saveAudioSetting(container, voicekeys::resolution, nameOf(quality.resolution));
    saveAudioSetting(container, voicekeys::fps, qint64(fpsOf(quality.frameRate)));
    // Without a session there is no share to re-publish.
    if (container.exists(voiceSessionProvider.ref())) {
        container.read(voiceSessionProvider.ref()).reapplyScreenShareQuality();
    }
}

void setScreenShareBrightness(state::Container& container, double value)
{
    // Holder and store get the same clamped number: 1.4 becomes 1.0 in both.
    const double b = clampBrightness(value);
    container.read(screenShareBrightnessProvider.ref()).set(b);
    saveAudioSetting(container, voicekeys::brightness, b);
}

// Takes the values as they are now; a switch changed later does not reach options already built.
voice::AudioCaptureOptions currentCaptureOptions(state::Container& container)
{
    voice::AudioCaptureOptions o;
    o.deviceId = container.read(selectedInputDeviceProvider.ref()).value();
    o.noiseSuppression = container.read(noiseSuppressionEnabledProvider.ref()).value();
    o.echoCancellation = container.read(echoCancellationEnabledProvider.ref()).value();
    o.autoGainControl = container.read(autoGainControlEnabledProvider.ref()).value();
    // Fixed rather than read from a holder: there is no setting for it.
    o.highPassFilter = false;
    return o;
}

// The source id is none when the options serve as the room's defaults, where no window or screen
// has been picked yet.
voice::ScreenShareCaptureOptions buildScreenShareCaptureOptions(const std::optional<QString>& sourceId,
                                                                const ScreenShareQuality& quality)
{
    voice::ScreenShareCaptureOptions o;
    o.sourceId = sourceId;
    o.params = quality.videoParameters();
    o.maxFrameRate = double(fpsOf(quality.frameRate));
    o.captureScreenAudio = false;
    return o;
}

voice::VideoPublishOptions buildScreenSharePublishOptions(const ScreenShareQuality& quality)
{
    voice::VideoPublishOptions o;
    o.videoCodec = QStringLiteral("vp8");
    o.videoEncoding = quality.encoding();
    o.simulcast = true;
    // Decides what gives way when bandwidth or processing time runs short. At 30 frames per second
    // or fewer the picture keeps its resolution and frames are dropped; above 30 the motion is
    // kept and the resolution falls.
    o.degradationPreference = fpsOf(quality.frameRate) <= 30 ? voice::DegradationPreference::maintainResolution
                                                              : voice::DegradationPreference::maintainFramerate;
    return o;
}

voice::RoomOptions buildRoomOptions(state::Container& container)
{
    // Read once, so the capture and publish defaults below describe the same quality.
    const ScreenShareQuality quality = container.read(screenShareQualityProvider.ref()).value();
    voice::RoomOptions o;
    o.defaultAudioCaptureOptions = currentCaptureOptions(container);
    o.defaultScreenShareCaptureOptions = buildScreenShareCaptureOptions(std::nullopt, quality);
    o.defaultVideoPublishOptions = buildScreenSharePublishOptions(quality);
    // Filled by position, so these values depend on the parameter order of AudioPublishOptions.
    o.defaultAudioPublishOptions = voice::AudioPublishOptions{true, true, 32000};
    o.adaptiveStream = true;
    o.dynacast = true;
    return o;
}

} // namespace ostrim
