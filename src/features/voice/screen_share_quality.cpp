/*
 * Turns a chosen resolution and frame rate into the numbers a screen share is encoded with, and
 * reads a choice back from plain values. The per-value tables feed maxBitrateKbps, on which both
 * the full layer and the low simulcast layer are based.
 */
#include "features/voice/screen_share_quality.h"

#include <algorithm>
#include <cmath>

namespace ostrim {

const QList<ScreenShareResolution>& allScreenShareResolutions()
{
    // readScreenShareQuality searches these lists, so a new enumerator must be added here to be
    // readable.
    static const QList<ScreenShareResolution> all{ScreenShareResolution::p720, ScreenShareResolution::p1080,
                                                  ScreenShareResolution::p1440};
    return all;
}

const QList<ScreenShareFrameRate>& allScreenShareFrameRates()
{
    static const QList<ScreenShareFrameRate> all{ScreenShareFrameRate::fps15, ScreenShareFrameRate::fps30,
                                                 ScreenShareFrameRate::fps60, ScreenShareFrameRate::fps120};
    return all;
}

int widthOf(ScreenShareResolution r)
{
    switch (r) {
    case ScreenShareResolution::p720: return 1280;
    case ScreenShareResolution::p1080: return 1920;
    case ScreenShareResolution::p1440: return 2560;
    }
    // Reached only by a value outside the enum; the fallbacks of these functions agree on 1080p at
    // 30 fps.
    return 1920;
}

int heightOf(ScreenShareResolution r)
{
    switch (r) {
    case ScreenShareResolution::p720: return 720;
    case ScreenShareResolution::p1080: return 1080;
    case ScreenShareResolution::p1440: return 1440;
    }
    return 1080;
}

int baseKbpsOf(ScreenShareResolution r)
{
    switch (r) {
    case ScreenShareResolution::p720: return 2500;
    case ScreenShareResolution::p1080: return 4000;
    case ScreenShareResolution::p1440: return 6000;
    }
    return 4000;
}

QString labelOf(ScreenShareResolution r) { return QString::number(heightOf(r)) + QLatin1Char('p'); }

// The form readScreenShareQuality matches, "p1080", unlike the displayed "1080p".
QString nameOf(ScreenShareResolution r) { return QLatin1Char('p') + QString::number(heightOf(r)); }

int fpsOf(ScreenShareFrameRate f)
{
    switch (f) {
    case ScreenShareFrameRate::fps15: return 15;
    case ScreenShareFrameRate::fps30: return 30;
    case ScreenShareFrameRate::fps60: return 60;
    case ScreenShareFrameRate::fps120: return 120;
    }
    return 30;
}

QString labelOf(ScreenShareFrameRate f) { return QString::number(fpsOf(f)) + QStringLiteral(" fps"); }

QString ScreenShareQuality::label() const { return labelOf(resolution) + QStringLiteral(" · ") + labelOf(frameRate); }

QString ScreenShareQuality::toString() const { return QStringLiteral("ScreenShareQuality(") + label() + QLatin1Char(')'); }

int ScreenShareQuality::maxBitrateKbps() const
{
    // std::lround rounds halves away from zero.
    return int(std::lround(baseKbpsOf(resolution) * std::pow(fpsOf(frameRate) / 30.0, 0.7)));
}

voice::VideoEncoding ScreenShareQuality::encoding() const
{
    return {qint64(maxBitrateKbps()) * 1000, double(fpsOf(frameRate))};
}

voice::VideoParameters ScreenShareQuality::videoParameters() const
{
    return {widthOf(resolution), heightOf(resolution), encoding()};
}

voice::VideoParameters ScreenShareQuality::lowSimulcastLayer() const
{
    // Halves the frame rate but not below 15, so 15 fps stays at 15.
    const int fps = std::max(fpsOf(frameRate) / 2, 15);
    // A quarter of the full rate, at least 400: 720p at 15 fps gives 1539 / 4 = 384, raised to
    // 400.
    const qint64 kbps = std::max(maxBitrateKbps() / 4, 400);
    return {widthOf(resolution) / 2, heightOf(resolution) / 2, {kbps * 1000, double(fps)}};
}

ScreenShareQuality readScreenShareQuality(const std::optional<QString>& resolutionName, std::optional<qint64> fps)
{
    // Each part is matched on its own, so a missing or unknown value, such as 45 fps, keeps the
    // default for that part and leaves the other intact.
    ScreenShareQuality q;
    for (ScreenShareResolution r : allScreenShareResolutions()) {
        if (resolutionName && *resolutionName == nameOf(r)) {
            q.resolution = r;
            break;
        }
    }
    for (ScreenShareFrameRate f : allScreenShareFrameRates()) {
        if (fps && *fps == fpsOf(f)) {
            q.frameRate = f;
            break;
        }
    }
    return q;
}

} // namespace ostrim
