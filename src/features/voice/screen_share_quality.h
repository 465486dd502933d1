#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include "core/voice_room/voice_room_options.h"

namespace ostrim {

// The shared picture's size. Its name ("p720", "p1080", "p1440") is what the preferences keep.
enum class ScreenShareResolution { p720, p1080, p1440 };
// Frames per second; the number is what the preferences keep.
enum class ScreenShareFrameRate { fps15, fps30, fps60, fps120 };

const QList<ScreenShareResolution>& allScreenShareResolutions();
const QList<ScreenShareFrameRate>& allScreenShareFrameRates();

int widthOf(ScreenShareResolution resolution);
int heightOf(ScreenShareResolution resolution);
// The bitrate at 30 frames per second.
int baseKbpsOf(ScreenShareResolution resolution);
QString labelOf(ScreenShareResolution resolution);
QString nameOf(ScreenShareResolution resolution);
int fpsOf(ScreenShareFrameRate frameRate);
QString labelOf(ScreenShareFrameRate frameRate);

// One of the twelve presets a share is sent at.
struct ScreenShareQuality {
    ScreenShareResolution resolution = ScreenShareResolution::p1080;
    ScreenShareFrameRate frameRate = ScreenShareFrameRate::fps30;

    // "1080p · 30 fps"
    QString label() const;
    QString toString() const;
    // The bitrate grows more slowly than the frame rate: base × (fps / 30)^0.7.
    int maxBitrateKbps() const;
    voice::VideoEncoding encoding() const;
    voice::VideoParameters videoParameters() const;
    // The one reduced layer: half the size, half the frame rate (at least 15) and a quarter
    // of the bitrate (at least 400 kbps). The room layer cannot take a layer list, so this
    // is not sent; it is what a receiver on a poor link would get.
    voice::VideoParameters lowSimulcastLayer() const;
    ScreenShareQuality withResolution(ScreenShareResolution r) const { return {r, frameRate}; }
    ScreenShareQuality withFrameRate(ScreenShareFrameRate f) const { return {resolution, f}; }

    bool operator==(const ScreenShareQuality&) const = default;
};

inline size_t qHash(const ScreenShareQuality& q, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(q.resolution), int(q.frameRate));
}

// The stored pair read back; each part falls back on its own (1080p, 30 fps).
ScreenShareQuality readScreenShareQuality(const std::optional<QString>& resolutionName, std::optional<qint64> fps);

} // namespace ostrim
