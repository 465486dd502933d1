#pragma once

// What the voice room tests share: a private network, the local voice server, a second
// participant and an audio backend that plays a tone and records what it is given.

#include <cmath>
#include <csignal>
#include <cstdint>
#include <deque>
#include <vector>

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QRandomGenerator>

#include "core/voice_room/audio_backend.h"
#include "core/voice_room/media_stack.h"

namespace ostrim::testing {

// The test hosts: two addresses on a veth pair inside the test's own network namespace.
inline const QString kServerHost = QStringLiteral("198.18.0.1");

// Moves the process into a network namespace of its own, with loopback and the veth pair
// up. Must run before any thread starts. Empty on success, else why not.
QString enterTestNetwork();

// The main of a test of live calls: `App` (QGuiApplication, QApplication) is made only after
// the process has entered its own network, and `Test` is given why it could not, if it could not.
#define OSTRIM_TEST_NETWORK_MAIN(App, Test)                                                                                 \
    int main(int argc, char** argv)                                                                                         \
    {                                                                                                                       \
        /* Before any thread exists: a namespace is entered by the whole process only then. */                              \
        const QString networkProblem = ::ostrim::testing::enterTestNetwork();                                               \
        App app(argc, argv);                                                                                                \
        Test test(networkProblem);                                                                                          \
        return QTest::qExec(&test, argc, argv);                                                                             \
    }

// What every live call needs, asked in initTestCase: it skips the test without its own
// network (it needs root) and fails it when the voice engine cannot run.
#define OSTRIM_REQUIRE_LIVE_CALLS(networkProblem)                                                                           \
    do {                                                                                                                    \
        if (!(networkProblem).isEmpty()) {                                                                                  \
            QSKIP(qPrintable(QStringLiteral("Cannot make a private network for the voice tests (needs root): ")             \
                             + (networkProblem)));                                                                          \
        }                                                                                                                   \
        QVERIFY2(::ostrim::voice::voiceEngineProblem().isEmpty(), qPrintable(::ostrim::voice::voiceEngineProblem()));       \
    } while (false)

// What a cut of the test network drops: the media (UDP) only, or everything to and from the
// voice server on `port` as well (a link that went down), or the media but the connectivity
// checks (a path that stays up to the engines and carries nothing), or the media of a peer
// started as another user only (one participant's path went down), or this process's media
// or link only, with the server and the peer started as another user.
enum class Cut { media, link, mediaButChecks, otherUsersMedia, ourMedia, ourLink };
// The user a server or a peer runs as, so that one side can be cut alone.
constexpr int kOtherUser = 65534;
// Runs `program` as kOtherUser.
inline void startAsOtherUser(QProcess& process, const QString& program, const QStringList& args)
{
    const QString id = QString::number(kOtherUser);
    process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                                         QStringLiteral("--clear-groups"), program} +
                                                 args);
}
// Starts dropping what `cut` names inside the test's namespace; false if nftables refused.
bool cutNetwork(Cut cut, int port = 0);
// Lets everything through again.
void restoreNetwork();

struct Measure {
    double rms = 0;
    int hz = 0;
};

// Level as RMS (0..1) and frequency from zero crossings.
inline Measure measure(const std::vector<std::int16_t>& samples)
{
    if (samples.empty()) {
        return {};
    }
    double sum = 0;
    int crossings = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double v = samples[i] / 32768.0;
        sum += v * v;
        if (i > 0 && (samples[i - 1] < 0) != (samples[i] < 0)) {
            ++crossings;
        }
    }
    Measure m;
    m.rms = std::sqrt(sum / double(samples.size()));
    m.hz = m.rms > 0.005 ? int(std::lround(crossings / 2.0 * voice::kVoiceSampleRate / double(samples.size()))) : 0;
    return m;
}

// Breaks and silent 10-ms frames in what should be a steady tone, counted as the voice
// server's test peer counts them (countBreaks, countQuiet in test-peer.js), in 200-ms blocks.
struct ToneBreaks {
    int blocks = 0;
    int breaks = 0;
    int quiet = 0;
};
inline ToneBreaks toneBreaks(const std::vector<std::int16_t>& samples)
{
    constexpr std::size_t kBlock = voice::kVoiceSampleRate / 5;
    constexpr std::size_t kFrame = voice::kVoiceSampleRate / 100;
    constexpr double kBreakLevel = 0.05;
    ToneBreaks h;
    for (std::size_t start = 2; start + kBlock <= samples.size(); start += kBlock) {
        ++h.blocks;
        // The block and the two samples before it, so a break at the seam is seen too.
        std::vector<double> x(kBlock + 2);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = samples[start - 2 + i] / 32768.0;
        }
        for (std::size_t f = 2; f + kFrame <= x.size(); f += kFrame) {
            double sum = 0;
            for (std::size_t i = f; i < f + kFrame; ++i) {
                sum += x[i] * x[i];
            }
            h.quiet += std::sqrt(sum / kFrame) < 0.01 ? 1 : 0;
        }
        double num = 0;
        double den = 0;
        for (std::size_t n = 1; n + 1 < x.size(); ++n) {
            num += x[n] * (x[n - 1] + x[n + 1]);
            den += 2 * x[n] * x[n];
        }
        if (den / double(x.size()) < 2 * 0.05 * 0.05) {
            continue;
        }
        const double c = num / den;
        std::size_t calm = std::size_t(-1);
        for (std::size_t n = 1; n + 1 < x.size(); ++n) {
            if (std::abs(x[n - 1] + x[n + 1] - 2 * c * x[n]) > kBreakLevel) {
                h.breaks += calm > kFrame / 10 ? 1 : 0;
                calm = 0;
            } else {
                ++calm;
            }
        }
    }
    return h;
}

// A microphone that plays a sine and a speaker that keeps the last 200 ms it was given.
class ToneBackend : public voice::AudioBackend {
public:
    double toneHz = 660;
    // The microphone picks up what the speaker plays instead of a tone: an echo.
    bool echo = false;
    int inputsOpen = 0;
    int outputsOpen = 0;
    std::optional<QString> lastOutputDevice;

    std::unique_ptr<voice::AudioDevice> openInput(const std::optional<QString>&, voice::SampleSink sink) override
    {
        return std::make_unique<Tone>(*this, std::move(sink));
    }
    std::unique_ptr<voice::AudioDevice> openOutput(const std::optional<QString>& deviceId, QIODevice* source) override
    {
        lastOutputDevice = deviceId;
        return std::make_unique<Recorder>(*this, source);
    }

    Measure heard() const { return measure(std::vector<std::int16_t>(_heard.begin(), _heard.end())); }

private:
    static constexpr int kBlock = voice::kVoiceSampleRate / 100;

    class Tone : public voice::AudioDevice {
    public:
        Tone(ToneBackend& backend, voice::SampleSink sink) : _backend(backend), _sink(std::move(sink))
        {
            ++_backend.inputsOpen;
            _timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
            _timer.start(10);
            _clock.start();
        }
        ~Tone() override { --_backend.inputsOpen; }

    private:
        void tick()
        {
            // As many samples as real time asks for, whatever the timer's jitter.
            const qint64 due = _clock.elapsed() * voice::kVoiceSampleRate / 1000;
            std::vector<std::int16_t> samples;
            while (_sent < due) {
                if (_backend.echo) {
                    samples.push_back(_backend._played.empty() ? 0 : _backend._played.front());
                    if (!_backend._played.empty()) {
                        _backend._played.pop_front();
                    }
                    ++_sent;
                    continue;
                }
                samples.push_back(std::int16_t(std::lround(std::sin(_phase) * 0.3 * 32767)));
                _phase = std::fmod(_phase + 2 * M_PI * _backend.toneHz / voice::kVoiceSampleRate, 2 * M_PI);
                ++_sent;
            }
            if (!samples.empty()) {
                _sink(samples.data(), int(samples.size()));
            }
        }
        ToneBackend& _backend;
        voice::SampleSink _sink;
        QTimer _timer;
        QElapsedTimer _clock;
        qint64 _sent = 0;
        double _phase = 0;
    };

    class Recorder : public voice::AudioDevice {
    public:
        Recorder(ToneBackend& backend, QIODevice* source) : _backend(backend), _source(source)
        {
            ++_backend.outputsOpen;
            QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
            _timer.start(10);
            _clock.start();
        }
        ~Recorder() override { --_backend.outputsOpen; }

    private:
        void tick()
        {
            const qint64 due = _clock.elapsed() * voice::kVoiceSampleRate / 1000;
            const qint64 count = due - _read;
            if (count <= 0) {
                return;
            }
            QByteArray bytes(int(count * 2), Qt::Uninitialized);
            _source->read(bytes.data(), bytes.size());
            _read = due;
            const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
            for (qint64 i = 0; i < count; ++i) {
                _backend._heard.push_back(samples[i]);
                _backend._played.push_back(samples[i]);
            }
            while (_backend._played.size() > std::size_t(voice::kVoiceSampleRate / 5)) {
                _backend._played.pop_front();
            }
            while (_backend._heard.size() > std::size_t(voice::kVoiceSampleRate / 5)) {
                _backend._heard.pop_front();
            }
        }
        ToneBackend& _backend;
        QIODevice* _source;
        QTimer _timer;
        QElapsedTimer _clock;
        qint64 _read = 0;
    };

    std::deque<std::int16_t> _heard;
    std::deque<std::int16_t> _played; // what the echo hands back to the microphone
};

inline QString voiceServerDir()
{
    return QStringLiteral(OSTRIM_SOURCE_DIR "/tools/voiceserver");
}

// The local voice server on the test host, on a port of its own choosing.
class VoiceServer {
public:
    QString apiKey = QStringLiteral("test-key");
    QString apiSecret = QStringLiteral("test-secret-") + QString::number(QRandomGenerator::global()->generate64());
    QString url;
    // Where the server reports who left (the backend's webhook), when set.
    QString webhook;
    // Runs as kOtherUser, so that this process's path can be cut alone.
    bool otherUser = false;

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OSTRIM_VOICE_API_KEY"), apiKey);
        env.insert(QStringLiteral("OSTRIM_VOICE_API_SECRET"), apiSecret);
        _process.setProcessEnvironment(env);
        _process.setWorkingDirectory(voiceServerDir());
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("server.js"), QStringLiteral("--host"), kServerHost,
                         QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--ice-host"), kServerHost,
                         QStringLiteral("--exit-with-stdin")};
        if (!webhook.isEmpty()) {
            args << QStringLiteral("--webhook") << webhook;
        }
        if (otherUser) {
            startAsOtherUser(_process, QStringLiteral("node"), args);
        } else {
            _process.start(QStringLiteral("node"), args);
        }
        static const QRegularExpression listening(QStringLiteral("listening on (ws://\\S+)"));
        QByteArray seen;
        while (_process.waitForReadyRead(15000)) {
            seen += _process.readAllStandardOutput();
            const auto match = listening.match(QString::fromUtf8(seen));
            if (match.hasMatch()) {
                url = match.captured(1);
                return true;
            }
        }
        qWarning().noquote() << "voice server did not start:" << seen;
        return false;
    }
    // Gone at once, mid-call, as a crashed or unplugged server is.
    void kill()
    {
        _process.kill();
        _process.waitForFinished(5000);
    }
    ~VoiceServer()
    {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(2000);
        }
    }

private:
    QProcess _process;
};

// A second participant (the test peer of tools/voiceserver): plays a tone, reports what it
// hears, sees and who it thinks speaks.
class Peer {
public:
    QList<QJsonObject> events;

    // `otherUser`: runs as kOtherUser, so that its media can be cut alone.
    Peer(const QString& url, const QString& token, int toneHz, bool otherUser = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OSTRIM_PEER_TOKEN"), token); // not on the command line
        _process.setProcessEnvironment(env);
        _process.setWorkingDirectory(voiceServerDir());
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        const QStringList args{QStringLiteral("test-peer.js"), url, QStringLiteral("--tone"), QString::number(toneHz)};
        if (otherUser) {
            startAsOtherUser(_process, QStringLiteral("node"), args);
        } else {
            _process.start(QStringLiteral("node"), args);
        }
    }
    ~Peer()
    {
        if (_process.state() != QProcess::NotRunning) {
            freeze(false);
            _process.closeWriteChannel();
            if (!_process.waitForFinished(5000)) {
                _process.kill();
                _process.waitForFinished(2000);
            }
        }
    }

    void command(const QByteArray& line) { _process.write(line + '\n'); }
    // Frozen with its connection open (SIGSTOP), as a hung process or a suspended machine is;
    // and thawed again.
    void freeze(bool frozen) { ::kill(pid_t(_process.processId()), frozen ? SIGSTOP : SIGCONT); }
    // Gone without a goodbye, as a crash or a kill leaves it.
    void kill()
    {
        _process.kill();
        _process.waitForFinished(5000);
    }
    bool has(const QString& event) const { return last(event).has_value(); }
    std::optional<QJsonObject> last(const QString& event, const QString& from = {}) const
    {
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (it->value(QStringLiteral("event")).toString() == event &&
                (from.isEmpty() || it->value(QStringLiteral("from")).toString() == from)) {
                return *it;
            }
        }
        return std::nullopt;
    }
    // The newest audio report from `identity`: level and frequency.
    Measure heardFrom(const QString& identity) const
    {
        const auto audio = last(QStringLiteral("audio"), identity);
        if (!audio) {
            return {};
        }
        return {audio->value(QStringLiteral("rms")).toDouble(), audio->value(QStringLiteral("hz")).toInt()};
    }
    QStringList speakers() const
    {
        const auto s = last(QStringLiteral("speakers"));
        return s ? s->value(QStringLiteral("identities")).toVariant().toStringList() : QStringList{};
    }

private:
    void read()
    {
        _buffer += _process.readAllStandardOutput();
        int end;
        while ((end = _buffer.indexOf('\n')) >= 0) {
            const QByteArray line = _buffer.left(end);
            _buffer.remove(0, end + 1);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (doc.isObject()) {
                events.append(doc.object());
            }
        }
    }
    QProcess _process;
    QByteArray _buffer;
};

} // namespace ostrim::testing
