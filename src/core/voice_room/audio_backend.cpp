#include "core/voice_room/audio_backend.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QThread>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <functional>
#include <mutex>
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

// A device that runs on a thread of its own, from opening to closing, so that a busy window
// neither delays nor drops its sound. Nothing else runs on that thread, so a device may be
// destroyed there at once.
class ThreadedDevice : public AudioDevice {
protected:
    explicit ThreadedDevice(const QString& name)
    {
        _thread.setObjectName(name);
        _thread.start(QThread::TimeCriticalPriority);
        _context.moveToThread(&_thread);
    }
    // Runs `open` on the device's thread; false (and the thread stopped) if it failed.
    bool openThere(const std::function<bool()>& open)
    {
        bool opened = false;
        QMetaObject::invokeMethod(
            &_context,
            [&] {
                opened = open();
                if (!opened) {
                    _context.moveToThread(_home);
                }
            },
            Qt::BlockingQueuedConnection);
        if (!opened) {
            stopThread();
        }
        return opened;
    }
    // Runs `close` on the device's thread and stops it; for the subclass's destructor.
    void closeThere(const std::function<void()>& close)
    {
        QMetaObject::invokeMethod(
            &_context,
            [&] {
                close();
                _context.moveToThread(_home);
            },
            Qt::BlockingQueuedConnection);
        stopThread();
    }
    QObject& context() { return _context; }

private:
    void stopThread()
    {
        _thread.quit();
        _thread.wait();
    }

    QThread* _home = QThread::currentThread();
    QThread _thread;
    QObject _context; // on `_thread` while the device is open
};

// What the microphone captures goes on from its thread (to the engine's source).
class QtInput : public ThreadedDevice {
public:
    QtInput(const QAudioDevice& device, SampleSink sink)
        : ThreadedDevice(QStringLiteral("Microphone")), _sink(std::move(sink))
    {
        if (!openThere([&] { return open(device); })) {
            throw VoiceRoomError(QStringLiteral("The microphone could not be opened."));
        }
    }
    ~QtInput() override
    {
        closeThere([this] { close(); });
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
        QObject::connect(_io, &QIODevice::readyRead, &context(), [this] { drain(); });
        return true;
    }
    void close()
    {
        if (!_source) {
            return;
        }
        if (_io) {
            QObject::disconnect(_io, nullptr, &context(), nullptr);
        }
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

    SampleSink _sink;
    QAudioSource* _source = nullptr;
    QIODevice* _io = nullptr;
    QByteArray _pending;
};

// What the speaker plays is pulled from `source` on the speaker's thread. While a switch is
// made, the new speaker opens before the old one closes: both pull from the same source,
// each on its thread, so a source is read by one of them at a time.
class SourceReader : public QIODevice {
public:
    explicit SourceReader(QIODevice* source) : _source(source) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        std::lock_guard lock(readLock());
        return _source->bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        std::lock_guard lock(readLock());
        return _source->read(data, maxSize);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static std::mutex& readLock()
    {
        static std::mutex lock;
        return lock;
    }
    QIODevice* _source;
};

class QtOutput : public ThreadedDevice {
public:
    QtOutput(const QAudioDevice& device, QIODevice* source) : ThreadedDevice(QStringLiteral("Speaker"))
    {
        if (!openThere([&] { return open(device, source); })) {
            throw VoiceRoomError(QStringLiteral("The speaker could not be opened."));
        }
    }
    ~QtOutput() override
    {
        closeThere([this] { close(); });
    }

private:
    // On the speaker's thread.
    bool open(const QAudioDevice& device, QIODevice* source)
    {
        _reader = std::make_unique<SourceReader>(source);
        _sink = new QAudioSink(device, voiceFormat());
        _sink->start(_reader.get());
        if (_sink->error() != QAudio::NoError) {
            close();
            return false;
        }
        return true;
    }
    void close()
    {
        if (_sink) {
            _sink->stop();
            delete _sink;
            _sink = nullptr;
        }
        _reader.reset();
    }

    std::unique_ptr<SourceReader> _reader;
    QAudioSink* _sink = nullptr;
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
