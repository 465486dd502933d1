#include "core/media/system_media.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

#include <cmath>
#include <vector>

namespace ostrim {

namespace {

QString idOf(const QAudioDevice& device) { return QString::fromUtf8(device.id()); }

// Qt Multimedia has no consent step of its own: a refused microphone shows when it opens.
// The level is the RMS of each 50 ms of sound.
class SystemCaptureStream : public CaptureStream {
public:
    explicit SystemCaptureStream(const QAudioDevice& device)
    {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            format = device.preferredFormat();
        }
        _format = format;
        _source = std::make_unique<QAudioSource>(device, format);
        _io = _source->start();
        if (!_io || _source->error() != QAudio::NoError) {
            _source.reset();
            throw MediaDeviceError(QStringLiteral("NotReadableError: the microphone could not be opened"));
        }
        connect(_io, &QIODevice::readyRead, this, [this] { read(); });
    }
    ~SystemCaptureStream() override { stop(); }

    void stop() override
    {
        if (_source) {
            _source->stop();
            _source.reset();
            _io = nullptr;
        }
    }
    bool isStopped() const override { return !_source; }

private:
    void read()
    {
        if (!_io) {
            return;
        }
        const QByteArray bytes = _io->readAll();
        const int frameBytes = _format.bytesPerFrame();
        if (frameBytes <= 0) {
            return;
        }
        const int window = _format.sampleRate() / 20;
        for (int at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
            const double v = _format.normalizedSampleValue(bytes.constData() + at);
            _sum += v * v;
            if (++_count >= window) {
                Q_EMIT levelChanged(std::min(1.0, std::sqrt(_sum / _count)));
                _sum = 0;
                _count = 0;
            }
        }
    }

    QAudioFormat _format;
    std::unique_ptr<QAudioSource> _source;
    QIODevice* _io = nullptr;
    double _sum = 0;
    int _count = 0;
};

class SystemMediaDevices : public MediaDevices {
public:
    QCoro::Task<> requestAccess() override { co_return; }

    QCoro::Task<QList<MediaDevice>> enumerateDevices() override
    {
        QList<MediaDevice> devices;
        for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
            devices.append({QStringLiteral("audioinput"), idOf(d), d.description()});
        }
        for (const QAudioDevice& d : QMediaDevices::audioOutputs()) {
            devices.append({QStringLiteral("audiooutput"), idOf(d), d.description()});
        }
        co_return devices;
    }

    QCoro::Task<std::shared_ptr<CaptureStream>> getUserMedia(AudioConstraints constraints) override
    {
        QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (constraints.deviceId) {
            device = {};
            for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
                if (idOf(d) == *constraints.deviceId) {
                    device = d;
                }
            }
        }
        if (device.isNull()) {
            throw MediaDeviceError(QStringLiteral("NotFoundError: no such microphone"));
        }
        co_return std::make_shared<SystemCaptureStream>(device);
    }
};

} // namespace

std::shared_ptr<MediaDevices> createSystemMediaDevices() { return std::make_shared<SystemMediaDevices>(); }

} // namespace ostrim
