/*
 * Lists the audio devices that Qt Multimedia reports, opens a microphone to measure its loudness,
 * and tells when the set of devices changes. An id from enumerateDevices() is what getUserMedia()
 * takes to pick a microphone. The stream it returns captures from its constructor on and emits
 * levels until stop() or its destruction closes the device; the samples are measured and then
 * dropped. Changes are found by comparing text snapshots of both lists.
 */
#include "core/media/system_media.h"

#include <utility>

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QStringList>
#include <QTimer>

#include "core/voice_room/audio_backend.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace ostrim {

namespace {

// Listing, lookup and snapshot all convert through here, so ids compare equal as strings.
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
        // A device that cannot deliver 48 kHz mono runs in its own format, so read() takes frame
        // size and rate from _format instead of assuming them.
        if (!device.isFormatSupported(format)) {
            format = device.preferredFormat();
        }
        _format = format;
        _source = new QAudioSource(device, format);
        _io = _source->start();
        // A constructor that throws gets no destructor call, so the source is closed here before
        // the exception leaves.
        if (!_io || _source->error() != QAudio::NoError) {
            voice::closeAudioDevice(std::exchange(_source, nullptr));
            throw MediaDeviceError(QStringLiteral("NotReadableError: the microphone could not be opened"));
        }
        connect(_io, &QIODevice::readyRead, this, [this] { read(); });
    }
    ~SystemCaptureStream() override { stop(); }

    void stop() override
    {
        if (_source) {
            // The source owns _io, so the pointer is dropped first; read() returns early on null.
            // Emptying _source makes a second stop() do nothing.
            _io = nullptr;
            voice::closeAudioDevice(std::exchange(_source, nullptr));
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
        // A twentieth of a second in frames: 48000 / 20 = 2400. _sum and _count outlive the call,
        // so with reads of 1000 frames the level comes 400 frames into the third.
        const int window = _format.sampleRate() / 20;
        for (int at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
            // Reads the sample at the start of the frame, so with several channels the first one
            // alone counts.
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
    QAudioSource* _source = nullptr;
    QIODevice* _io = nullptr;
    double _sum = 0;
    int _count = 0;
};

class SystemMediaDevices : public MediaDevices {
public:
    QCoro::Task<> requestAccess() override { co_return; }

    void onDevicesChanged(QObject* context, std::function<void()> changed) override
    {
        // The sound server's backend keeps its lists current but does not always say so: the
        // lists are also looked at every second while `context` lives (reading them asks the
        // server nothing), and a difference counts as a change.
        auto* poll = new QTimer(context);
        // Shared because the lambda's captures are const; it starts as the present lists, so
        // devices already there cause no call.
        auto seen = std::make_shared<QStringList>(snapshot());
        QObject::connect(poll, &QTimer::timeout, context, [seen, changed] {
            QStringList now = snapshot();
            // The new lists are stored before the callback runs, so one change is told once.
            if (now != *seen) {
                *seen = std::move(now);
                changed();
            }
        });
        poll->start(1000);
    }

    QCoro::Task<QList<MediaDevice>> enumerateDevices() override
    {
        QList<MediaDevice> devices;
        const QAudioDevice defaultInput = QMediaDevices::defaultAudioInput();
        const QAudioDevice defaultOutput = QMediaDevices::defaultAudioOutput();
        for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
            devices.append({QStringLiteral("audioinput"), idOf(d), d.description(), d == defaultInput});
        }
        for (const QAudioDevice& d : QMediaDevices::audioOutputs()) {
            devices.append({QStringLiteral("audiooutput"), idOf(d), d.description(), d == defaultOutput});
        }
        co_return devices;
    }

    QCoro::Task<std::shared_ptr<CaptureStream>> getUserMedia(AudioConstraints constraints) override
    {
        QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (constraints.deviceId) {
            // Cleared so that an id no longer present fails below and does not quietly open the
            // default microphone.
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

private:
    static QStringList snapshot()
    {
        QStringList devices;
        for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
            // The prefix keeps an input and an output of the same id apart, and the description
            // makes a renamed device count as a change.
            devices << QStringLiteral("in ") + idOf(d) + QLatin1Char(' ') + d.description();
        }
        for (const QAudioDevice& d : QMediaDevices::audioOutputs()) {
            devices << QStringLiteral("out ") + idOf(d) + QLatin1Char(' ') + d.description();
        }
        return devices;
    }
};

} // namespace

std::shared_ptr<MediaDevices> createSystemMediaDevices() { return std::make_shared<SystemMediaDevices>(); }

} // namespace ostrim
