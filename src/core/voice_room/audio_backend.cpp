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

// The microphone runs on a thread of its own, from opening to closing: what it captures
// goes on from there (to the engine's source), so a busy window neither delays nor drops it.
class QtInput : public AudioDevice {
public:
    QtInput(const QAudioDevice& device, SampleSink sink) : _sink(std::move(sink))
    {
        _thread.setObjectName(QStringLiteral("Microphone"));
        _thread.start(QThread::TimeCriticalPriority);
        _context.moveToThread(&_thread);
        bool opened = false;
        QMetaObject::invokeMethod(
            &_context,
            [&] {
                opened = open(device);
                if (!opened) {
                    _context.moveToThread(_home);
                }
            },
            Qt::BlockingQueuedConnection);
        if (!opened) {
            stopThread();
            throw VoiceRoomError(QStringLiteral("The microphone could not be opened."));
        }
    }
    ~QtInput() override
    {
        QMetaObject::invokeMethod(
            &_context,
            [this] {
                close();
                _context.moveToThread(_home);
            },
            Qt::BlockingQueuedConnection);
        stopThread();
    }

private:
    // On the microphone's thread.
    bool open(const QAudioDevice& device)
    {
        _source = new QAudioSource(device, voiceFormat());
        // A frame's worth at a time: the sound server's default hands over 50 ms at once, which
        // goes out as a burst that the others' jitter buffers then have to wait for.
        _source->setBufferSize(_source->format().bytesForDuration(10000));
        _io = _source->start();
        if (!_io || _source->error() != QAudio::NoError) {
            close();
            return false;
        }
        QObject::connect(_io, &QIODevice::readyRead, &_context, [this] { drain(); });
        return true;
    }
    void close()
    {
        if (!_source) {
            return;
        }
        if (_io) {
            QObject::disconnect(_io, nullptr, &_context, nullptr);
        }
        // Nothing else runs on this thread, so the device may go at once.
        _source->stop();
        delete _source;
        _source = nullptr;
        _io = nullptr;
    }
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
    void stopThread()
    {
        _thread.quit();
        _thread.wait();
    }

    SampleSink _sink;
    QThread* _home = QThread::currentThread();
    QThread _thread;
    QObject _context; // on `_thread` while the device is open
    QAudioSource* _source = nullptr;
    QIODevice* _io = nullptr;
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
