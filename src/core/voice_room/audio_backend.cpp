#include "core/voice_room/audio_backend.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QThread>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <vector>

#include "core/voice_room/voice_room.h"

namespace ostrim::voice {

namespace {

QAudioFormat voiceFormat()
{
    QAudioFormat format;
    format.setSampleRate(kVoiceSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

bool isDefault(const std::optional<QString>& id)
{
    return !id || id->isEmpty() || *id == QLatin1String("default");
}

QAudioDevice findDevice(const QList<QAudioDevice>& devices, const QAudioDevice& fallback,
                        const std::optional<QString>& id, const QString& what)
{
    if (isDefault(id)) {
        if (fallback.isNull()) {
            throw VoiceRoomError(QStringLiteral("No %1 was found.").arg(what));
        }
        return fallback;
    }
    for (const QAudioDevice& device : devices) {
        if (QString::fromUtf8(device.id()) == *id) {
            return device;
        }
    }
    throw DeviceMissingError(QStringLiteral("The chosen %1 is not available.").arg(what));
}

class QtInput : public AudioDevice {
public:
    QtInput(const QAudioDevice& device, SampleSink sink)
        : _source(new QAudioSource(device, voiceFormat())), _sink(std::move(sink))
    {
        _io = _source->start();
        if (!_io || _source->error() != QAudio::NoError) {
            closeAudioDevice(_source);
            throw VoiceRoomError(QStringLiteral("The microphone could not be opened."));
        }
        _reading = QObject::connect(_io, &QIODevice::readyRead, _io, [this] { drain(); });
    }
    ~QtInput() override
    {
        QObject::disconnect(_reading);
        closeAudioDevice(_source);
    }

private:
    void drain()
    {
        const QByteArray bytes = _io->readAll();
        _pending.append(bytes);
        const int samples = int(_pending.size() / 2);
        if (samples > 0) {
            _sink(reinterpret_cast<const std::int16_t*>(_pending.constData()), samples);
            _pending.remove(0, samples * 2);
        }
    }

    QAudioSource* _source;
    SampleSink _sink;
    QIODevice* _io = nullptr;
    QMetaObject::Connection _reading;
    QByteArray _pending;
};

class QtOutput : public AudioDevice {
public:
    QtOutput(const QAudioDevice& device, QIODevice* source) : _sink(new QAudioSink(device, voiceFormat()))
    {
        _sink->start(source);
        if (_sink->error() != QAudio::NoError) {
            closeAudioDevice(_sink);
            throw VoiceRoomError(QStringLiteral("The speaker could not be opened."));
        }
    }
    ~QtOutput() override { closeAudioDevice(_sink); }

private:
    QAudioSink* _sink;
};

class SystemBackend : public AudioBackend {
public:
    std::unique_ptr<AudioDevice> openInput(const std::optional<QString>& deviceId, SampleSink sink) override
    {
        const QAudioDevice device =
            findDevice(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), deviceId,
                       QStringLiteral("microphone"));
        return std::make_unique<QtInput>(device, std::move(sink));
    }
    std::unique_ptr<AudioDevice> openOutput(const std::optional<QString>& deviceId, QIODevice* source) override
    {
        const QAudioDevice device =
            findDevice(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput(), deviceId,
                       QStringLiteral("speaker"));
        return std::make_unique<QtOutput>(device, source);
    }
};

} // namespace

template <class Device>
void closeAudioDevice(Device* device)
{
    if (!device) {
        return;
    }
    // Stopping is done here and now: nothing more is read or played.
    device->stop();
    if (QCoreApplication::instance() && device->thread() == QThread::currentThread()) {
        device->deleteLater();
    } else {
        delete device;
    }
}
template void closeAudioDevice<QAudioSource>(QAudioSource*);
template void closeAudioDevice<QAudioSink>(QAudioSink*);

std::shared_ptr<AudioBackend> systemAudioBackend()
{
    static const auto backend = std::make_shared<SystemBackend>();
    return backend;
}

} // namespace ostrim::voice
