/*
 * Stands in for the machine's audio devices: a test fills in the device list and optional failure
 * texts, installs the object through a provider override, and keeps a shared pointer to steer it
 * while other code uses it. Its asynchronous operations suspend on a timer first, so they finish
 * on a later turn of the event loop and not inside the call. Streams stay listed after they are
 * handed out, so a test can drive them and see whether they were stopped. Two helpers draw a
 * picture and encode one as PNG.
 */
#pragma once

// Audio devices and capture sources that a test (or the gallery) sets up by hand: listed
// devices, failures, and microphones whose level the test drives.

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <qcoro/qcorotimer.h>

#include "features/voice/media_devices.h"
#include "features/voice/presentation/screen_share_views.h"

namespace ostrim::testing {

class ScriptedStream : public CaptureStream {
public:
    explicit ScriptedStream(AudioConstraints c) : constraints(std::move(c)) {}
    void stop() override { _stopped = true; }
    bool isStopped() const override { return _stopped; }
    void speak(double level) { Q_EMIT levelChanged(level); }
    AudioConstraints constraints;

private:
    bool _stopped = false;
};

struct ScriptedMediaDevices : MediaDevices {
    QList<MediaDevice> devices;
    std::optional<QString> accessFailure;
    std::optional<QString> openFailure;
    // Streams handed out, in order, and how many opens still wait for release().
    QList<std::shared_ptr<ScriptedStream>> streams;
    // While this is true, getUserMedia() keeps polling in 1 ms sleeps; setting it to false lets
    // the waiting opens go on.
    bool holdOpens = false;

    QCoro::Task<> requestAccess() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (accessFailure) {
            throw MediaDeviceError(*accessFailure);
        }
    }
    QCoro::Task<QList<MediaDevice>> enumerateDevices() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        QList<MediaDevice> listed = devices; // a copy: co_return moves what it is given
        co_return listed;
    }
    QCoro::Task<std::shared_ptr<CaptureStream>> getUserMedia(AudioConstraints constraints) override
    {
        auto stream = std::make_shared<ScriptedStream>(constraints);
        // Listed before the first suspension and the failure check, so a held or failed open has
        // its stream here too.
        streams.append(stream);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        while (holdOpens) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        }
        if (openFailure) {
            throw MediaDeviceError(*openFailure);
        }
        co_return stream;
    }
};

inline std::shared_ptr<ScriptedMediaDevices> useScriptedDevices(state::Container& container, QList<MediaDevice> devices)
{
    auto media = std::make_shared<ScriptedMediaDevices>();
    media->devices = std::move(devices);
    // The lambdas share the caller's object, so devices or failures changed later need no new
    // override.
    container.overrideProvider(mediaDevicesProvider.ref(), [media] {
        return std::make_unique<state::StateHolder<std::shared_ptr<MediaDevices>>>(
            [media](auto&) { return std::shared_ptr<MediaDevices>(media); });
    });
    return media;
}

// A picture that reads as a shared desktop: a dark editor with lines of "code".
inline QImage demoScreen(QSize size, QColor accent)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x1e, 0x1f, 0x26));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width(), size.height() / 14), QColor(0x2b, 0x2d, 0x38));
    p.fillRect(QRect(0, size.height() / 14, size.width() / 6, size.height()), QColor(0x25, 0x26, 0x30));
    // At 360 pixels high a line is 12; at 90 it would be 3 and is raised to 4.
    const int line = std::max(4, size.height() / 30);
    for (int i = 0; i < 22; ++i) {
        const int y = size.height() / 10 + i * line * 1.3;
        const int indent = (i % 5) * line;
        // The image must be at least 3 pixels wide, as a third of the width is the divisor.
        p.fillRect(QRect(size.width() / 5 + indent, y, size.width() / 3 + (i * 37) % (size.width() / 3), line / 2),
                   i % 3 == 0 ? accent : QColor(0x8b, 0x8f, 0xa3));
    }
    return image;
}

inline QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace ostrim::testing
