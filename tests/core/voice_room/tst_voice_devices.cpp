// The system's audio devices as a call opens and closes them, over a sound server of the
// test's own (PulseAudio with null sinks and remapped sources).

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "core/voice_room/audio_backend.h"
#include "core/voice_room/pulse_test_server.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

constexpr int kWait = 30000; // ms; a bound on waiting for the sound server, not a speed target

// Whether a stream of this process is open on the server ("sink-inputs": playing,
// "source-outputs": recording).
bool streamOfOursOpen(const QString& kind)
{
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    return PulseServer::pactl({QStringLiteral("list"), kind}).contains("application.process.id = \"" + pid + "\"");
}

QByteArray tone(int hz, int seconds)
{
    QByteArray bytes(voice::kVoiceSampleRate * seconds * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<std::int16_t*>(bytes.data());
    for (int i = 0; i < voice::kVoiceSampleRate * seconds; ++i) {
        samples[i] = std::int16_t(std::lround(std::sin(2 * M_PI * hz * i / voice::kVoiceSampleRate) * 0.3 * 32767));
    }
    return bytes;
}

// Whether the process is still running (one that ended but was not reaped yet is not).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) != 'Z' && line.at(state) != 'X';
}

const char* const kDieWithSoundServer = "OSTRIM_TEST_DIE_WITH_SOUND_SERVER";

// The test process started by the case below: starts a sound server and a recorder, says
// which processes they are, and throws what nothing catches.
int dieWithSoundServer(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PulseServer server;
    if (!server.start().isEmpty()) {
        return 2;
    }
    SinkRecorder recorder(PulseServer::kSpeakerA.name);
    QList<qint64> ids = server.processIds();
    ids.append(recorder.processId());
    for (const qint64 id : ids) {
        std::printf("%lld\n", static_cast<long long>(id));
    }
    std::fflush(stdout);
    throw std::runtime_error("a test that failed as no case expected");
}

} // namespace

class VoiceDevicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PulseServer> _pulse;

private Q_SLOTS:
    void initTestCase()
    {
        _pulse = std::make_unique<PulseServer>();
        const QString problem = _pulse->start();
        if (problem.contains(QLatin1String("not installed"))) {
            QSKIP(qPrintable(problem));
        }
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A test that dies (here of an exception nothing caught) takes its sound server, tone
    // players and recorders with it: left behind, they would hold the test runner's output
    // open, and the runner would wait for them for ever.
    void theSoundServerDiesWithItsTest()
    {
        QProcess test;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kDieWithSoundServer), QStringLiteral("1"));
        test.setProcessEnvironment(env);
        test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(test.waitForFinished(kWait));
        QCOMPARE(test.exitStatus(), QProcess::CrashExit);
        QList<qint64> ids;
        for (const QByteArray& line : test.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) {
                ids.append(line.trimmed().toLongLong());
            }
        }
        // Whatever this case finds, nothing it caused outlives it.
        const auto cleanUp = qScopeGuard([&] {
            for (const qint64 id : ids) {
                if (running(id)) {
                    ::kill(pid_t(id), SIGKILL);
                }
            }
        });
        QCOMPARE(ids.size(), 4); // the daemon, two tone players, the recorder
        for (const qint64 id : ids) {
            QTRY_VERIFY2_WITH_TIMEOUT(!running(id), qPrintable(QStringLiteral("process %1 outlived its test").arg(id)),
                                      kWait);
        }
    }

    // Closing a device is what a switch of microphone or speaker in a call does, deep inside
    // the call's own work (a list's choice, a command of the session). Nothing else may run
    // meanwhile: an event queued then (the call ending, the list closing) would delete what
    // that work still uses. The device is closed all the same, once the event loop turns.
    void closingADeviceRunsNothingElseMeanwhile_data()
    {
        QTest::addColumn<bool>("microphone");
        QTest::newRow("microphone") << true;
        QTest::newRow("speaker") << false;
    }
    void closingADeviceRunsNothingElseMeanwhile()
    {
        QFETCH(bool, microphone);
        const auto backend = voice::systemAudioBackend();
        const QString kind = microphone ? QStringLiteral("source-outputs") : QStringLiteral("sink-inputs");
        std::unique_ptr<voice::AudioDevice> device;
        std::vector<std::int16_t> captured;
        QBuffer played;
        std::unique_ptr<SinkRecorder> speaker;
        if (microphone) {
            device = backend->openInput(PulseServer::kMicB.name, [&](const std::int16_t* samples, int count) {
                captured.insert(captured.end(), samples, samples + count);
                if (captured.size() > std::size_t(voice::kVoiceSampleRate / 5)) {
                    captured.erase(captured.begin(), captured.end() - voice::kVoiceSampleRate / 5);
                }
            });
            // Open for real: the microphone's tone comes in.
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(measure(captured).hz - PulseServer::kToneB) < 15, kWait);
        } else {
            played.setData(tone(550, 120));
            played.open(QIODevice::ReadOnly);
            speaker = std::make_unique<SinkRecorder>(PulseServer::kSpeakerB.name);
            device = backend->openOutput(PulseServer::kSpeakerB.name, &played);
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(speaker->heard().hz - 550) < 15, kWait);
        }
        QVERIFY(streamOfOursOpen(kind));

        bool ranMeanwhile = false;
        QTimer::singleShot(0, [&] { ranMeanwhile = true; });
        device.reset();
        QVERIFY2(!ranMeanwhile, "a queued event ran while the device was being closed");
        QTRY_VERIFY(ranMeanwhile);
        QTRY_VERIFY_WITH_TIMEOUT(!streamOfOursOpen(kind), kWait);
        if (speaker) {
            QTRY_VERIFY_WITH_TIMEOUT(speaker->heard().rms < 0.01, kWait);
        }
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kDieWithSoundServer)) {
        return dieWithSoundServer(argc, argv);
    }
    QCoreApplication app(argc, argv);
    VoiceDevicesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_voice_devices.moc"
