#pragma once

// A sound server of the test's own: PulseAudio with two speakers (null sinks) and two
// microphones (each a source remapped from a null sink the test plays a tone into), so a call
// runs over the system's real device path. Start it before anything opens Qt Multimedia:
// the process's sound server is chosen then.

#include <sys/prctl.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include "core/voice_room/voice_test_support.h"

namespace ostrim::testing {

// The process goes when the test does, however the test ends (a crash or an exception no
// case caught included): a sound server or a player left behind holds the test runner's
// output open, and the runner waits for it.
inline void diesWithTest(QProcess& process)
{
    const pid_t test = getpid();
    process.setChildProcessModifier([test] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != test) {
            _exit(1); // the test ended before it could be asked
        }
    });
}

// Starts `process` recording what a null sink plays, through its monitor, as raw samples of
// the call's format on its standard output.
inline void recordSink(QProcess& process, const QString& sink)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    diesWithTest(process);
    process.start(QStringLiteral("parec"), {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"),
                                            QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                            QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                                            QStringLiteral("--latency-msec=20")});
}

// What a null sink plays, as the last 200 ms of it, read through its monitor.
class SinkRecorder {
public:
    explicit SinkRecorder(const QString& sink)
    {
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        recordSink(_process, sink);
    }
    ~SinkRecorder()
    {
        _process.kill();
        _process.waitForFinished(2000);
    }
    Measure heard() const { return measure(std::vector<std::int16_t>(_samples.begin(), _samples.end())); }
    qint64 processId() const { return _process.processId(); }

private:
    void read()
    {
        _pending += _process.readAllStandardOutput();
        const qsizetype whole = _pending.size() / 2 * 2;
        const auto* samples = reinterpret_cast<const std::int16_t*>(_pending.constData());
        for (qsizetype i = 0; i < whole / 2; ++i) {
            _samples.push_back(samples[i]);
        }
        _pending.remove(0, whole);
        while (_samples.size() > std::size_t(voice::kVoiceSampleRate / 5)) {
            _samples.pop_front();
        }
    }
    QProcess _process;
    QByteArray _pending;
    std::deque<std::int16_t> _samples;
};

// All that a null sink plays from now until stop(), read through its monitor by a recorder
// that writes straight to a file: a busy test thread neither holds it up nor loses any of it.
class SinkTape {
public:
    explicit SinkTape(const QString& sink)
    {
        _file.open();
        _process.setStandardOutputFile(_file.fileName());
        recordSink(_process, sink);
        _process.waitForStarted();
    }
    ~SinkTape() { stop(); }
    // How much is recorded so far, in samples.
    qint64 recorded() const { return QFileInfo(_file.fileName()).size() / 2; }
    // What was recorded, less its first and last half second (the recorder's own start and end).
    std::vector<std::int16_t> stop()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.terminate();
            if (!_process.waitForFinished(5000)) {
                _process.kill();
                _process.waitForFinished(2000);
            }
        }
        const QByteArray bytes = _file.readAll();
        constexpr qsizetype edge = voice::kVoiceSampleRate / 2;
        const qsizetype count = bytes.size() / 2 - 2 * edge;
        if (count <= 0) {
            return {};
        }
        const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData()) + edge;
        return std::vector<std::int16_t>(samples, samples + count);
    }

private:
    QTemporaryFile _file;
    QProcess _process;
};

class PulseServer {
public:
    struct Device {
        QString name;  // the device's id in Qt Multimedia
        QString label; // what a device list shows
    };
    // Microphones, each carrying its own tone; speakers.
    static inline const Device kMicA{QStringLiteral("desk_mic"), QStringLiteral("Desk-Microphone")};
    static inline const Device kMicB{QStringLiteral("headset_mic"), QStringLiteral("Headset-Microphone")};
    static inline const Device kSpeakerA{QStringLiteral("desk_speaker"), QStringLiteral("Desk-Speaker")};
    static inline const Device kSpeakerB{QStringLiteral("headset_speaker"), QStringLiteral("Headset-Speaker")};
    static constexpr int kToneA = 660;
    static constexpr int kToneB = 880;

    // Empty on success, else why not.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty()) {
            return QStringLiteral("pulseaudio and pulseaudio-utils are not installed");
        }
        const QString runtime = _dir.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = _dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), _dir.path());
        _daemon.setProcessEnvironment(env);
        _daemon.setProcessChannelMode(QProcess::MergedChannels);
        diesWithTest(_daemon);
        QStringList args{QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                         QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket};
        for (const Device& speaker : {kSpeakerA, kSpeakerB}) {
            args << QStringLiteral("-L") << nullSink(speaker.name, speaker.label);
        }
        for (const Device& mic : {kMicA, kMicB}) {
            args << QStringLiteral("-L") << nullSink(feedOf(mic), mic.label + QStringLiteral("-Feed"));
            args << QStringLiteral("-L")
                 << QStringLiteral("module-remap-source source_name=%1 master=%2.monitor "
                                   "source_properties=device.description=%3")
                        .arg(mic.name, feedOf(mic), mic.label);
        }
        _daemon.start(QStringLiteral("pulseaudio"), args);
        if (!_daemon.waitForStarted(10000)) {
            return QStringLiteral("pulseaudio did not start");
        }
        _server = QStringLiteral("unix:") + socket;
        qputenv("PULSE_SERVER", _server.toUtf8());
        // Ready once it answers with its sources.
        const bool answers = QTest::qWaitFor(
            [] { return pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}).contains(kMicB.name.toUtf8()); },
            10000);
        if (answers) {
            return playTone(kMicA, kToneA) + playTone(kMicB, kToneB);
        }
        return QStringLiteral("pulseaudio did not answer: ") + QString::fromLocal8Bit(_daemon.readAll());
    }

    // Runs pactl against this server; its output, or empty on failure.
    static QByteArray pactl(const QStringList& args)
    {
        QProcess run;
        run.start(QStringLiteral("pactl"), args);
        run.waitForFinished(10000);
        return run.exitCode() == 0 ? run.readAllStandardOutput() : QByteArray();
    }

    // The daemon's and the tone players'.
    QList<qint64> processIds() const
    {
        QList<qint64> ids{_daemon.processId()};
        for (const auto& feed : _feeds) {
            ids.append(feed->processId());
        }
        return ids;
    }

    ~PulseServer()
    {
        for (auto& feed : _feeds) {
            feed->kill();
            feed->waitForFinished(2000);
        }
        if (_daemon.state() != QProcess::NotRunning) {
            _daemon.terminate();
            if (!_daemon.waitForFinished(5000)) {
                _daemon.kill();
                _daemon.waitForFinished(2000);
            }
        }
    }

private:
    static QString feedOf(const Device& mic) { return mic.name + QStringLiteral("_feed"); }
    static QString nullSink(const QString& name, const QString& label)
    {
        return QStringLiteral("module-null-sink sink_name=%1 rate=48000 sink_properties=device.description=%2")
            .arg(name, label);
    }

    // A tone into the microphone's feed for as long as the server runs.
    QString playTone(const Device& mic, int hz)
    {
        const QString file = _dir.filePath(mic.name + QStringLiteral(".raw"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            return QStringLiteral("cannot write ") + file;
        }
        // Ten minutes: longer than any test runs.
        const int seconds = 600;
        std::vector<std::int16_t> second(voice::kVoiceSampleRate);
        for (int i = 0; i < voice::kVoiceSampleRate; ++i) {
            second[std::size_t(i)] = std::int16_t(std::lround(std::sin(2 * M_PI * hz * i / voice::kVoiceSampleRate) *
                                                              0.3 * 32767));
        }
        for (int s = 0; s < seconds; ++s) {
            out.write(reinterpret_cast<const char*>(second.data()), qint64(second.size() * sizeof(std::int16_t)));
        }
        out.close();
        auto feed = std::make_unique<QProcess>();
        feed->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        diesWithTest(*feed);
        feed->start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=") + feedOf(mic),
                                              QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                              QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"), file});
        if (!feed->waitForStarted(5000)) {
            return QStringLiteral("pacat did not start");
        }
        _feeds.push_back(std::move(feed));
        return {};
    }

    QTemporaryDir _dir;
    QProcess _daemon;
    QString _server;
    std::vector<std::unique_ptr<QProcess>> _feeds;
};

} // namespace ostrim::testing
