#pragma once

// The tracks of an engine room: the microphone (captured samples pushed to an engine
// audio source), remote audio (an engine stream into the mixer), remote video (an engine
// stream into images) and the screen share (grabbed frames pushed to a video source).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QElapsedTimer>
#include <QImage>

#include "core/voice_room/audio_backend.h"
#include "core/voice_room/audio_mixer.h"
#include "core/voice_room/engine_client.h"
#include "core/voice_room/screen_capture.h"
#include "core/voice_room/voice_room.h"

namespace ostrim::voice::engine {

// The engine's audio processing (echo cancellation, noise suppression, gain) run on our
// own capture: the engine cannot see what we play, so the played sound is handed to it
// here as the echo's reference. Used from the capture and the output threads.
class EngineAudioProcessing {
public:
    // None when the engine cannot make one.
    static std::shared_ptr<EngineAudioProcessing> create(EngineClient& client, const AudioCaptureOptions& options);
    // 10 ms of 48 kHz mono, processed in place.
    void processCapture(std::int16_t* samples, int count);
    void processRender(const std::int16_t* samples, int count);

private:
    EngineAudioProcessing(EngineClient& client, Handle handle) : _client(client), _handle(std::move(handle)) {}
    EngineClient& _client;
    std::mutex _mutex;
    Handle _handle;
    std::vector<std::int16_t> _render;
};

// Sends what the microphone captures to an engine audio source, in 10-ms frames, on the
// thread the samples come on (the device's own); the engine's answers are taken where they
// arrive. Nothing on the way waits for the Qt thread, so a busy window breaks nothing that
// is sent. The rest is called from the Qt thread.
class MicrophoneSender {
public:
    // Frames handed to the engine and not yet taken; past this the capture runs ahead of the
    // engine (its thread held up for longer than the source's queue) and frames are dropped
    // rather than queued without end.
    static constexpr int kMaxInFlight = 20;

    explicit MicrophoneSender(EngineClient& client) : _client(client) { }
    // What to give the device: samples reach this sender while it lives.
    static SampleSink sink(const std::shared_ptr<MicrophoneSender>& sender);

    void push(const std::int16_t* samples, int count);
    void setSource(Handle source, std::shared_ptr<EngineAudioProcessing> processing);
    void setSending(bool sending);
    double level() const;
    // The source goes; frames still in the engine are not waited for.
    void release();
    // Frames dropped because the engine had not taken the ones before.
    std::uint64_t framesDropped() const { return _dropped.load(); }

private:
    void sendFrame(); // with the lock held

    EngineClient& _client;
    mutable std::mutex _mutex;
    Handle _source;
    std::shared_ptr<EngineAudioProcessing> _processing;
    std::vector<std::int16_t> _frame;
    double _level = 0;
    bool _sending = false;
    // Shared with the completions, which may come after this sender has gone.
    std::shared_ptr<std::atomic<int>> _inFlight = std::make_shared<std::atomic<int>>(0);
    std::atomic<std::uint64_t> _dropped{0};
};

class EngineMicrophoneTrack : public LocalAudioTrack {
    Q_OBJECT
public:
    // `sender` is what the microphone's device was opened with (it takes the source).
    EngineMicrophoneTrack(EngineClient& client, std::shared_ptr<MicrophoneSender> sender, Handle source, Handle track,
                          AudioCaptureOptions options, std::shared_ptr<EngineAudioProcessing> processing);
    ~EngineMicrophoneTrack() override;

    QString sid() const override { return _sid; }
    TrackKind kind() const override { return TrackKind::audio; }
    TrackSource source() const override { return TrackSource::microphone; }
    bool isRemote() const override { return false; }
    QCoro::Task<std::optional<double>> senderAudioLevel() override;

    void setSid(const QString& sid) { _sid = sid; }
    std::uint64_t trackHandle() const { return _track.id(); }
    const AudioCaptureOptions& options() const { return _options; }
    const std::shared_ptr<EngineAudioProcessing>& processing() const { return _processing; }
    void setDeviceId(std::optional<QString> deviceId) { _options.deviceId = std::move(deviceId); }
    // What a microphone device opened for this track is given.
    SampleSink sampleSink() const { return MicrophoneSender::sink(_sender); }
    // While off nothing is sent and the level reads zero.
    void setSending(bool sending);
    void release();

private:
    EngineClient& _client;
    std::shared_ptr<MicrophoneSender> _sender;
    Handle _track;
    AudioCaptureOptions _options;
    std::shared_ptr<EngineAudioProcessing> _processing;
    QString _sid;
};

class EngineRemoteAudioTrack : public RemoteAudioTrack {
    Q_OBJECT
public:
    EngineRemoteAudioTrack(EngineClient& client, QString sid, Handle track, std::shared_ptr<AudioMixer> mixer);
    ~EngineRemoteAudioTrack() override;

    QString sid() const override { return _sid; }
    TrackKind kind() const override { return TrackKind::audio; }
    TrackSource source() const override { return _source; }
    bool isRemote() const override { return true; }
    void setPlaybackEnabled(bool enabled) override;
    bool isPlaybackEnabled() const override;
    void setVolume(double volume) override;
    double volume() const override;

    void setSource(TrackSource source) { _source = source; }
    void release();

private:
    EngineClient& _client;
    QString _sid;
    TrackSource _source = TrackSource::microphone;
    Handle _track;
    Handle _stream;
    std::shared_ptr<AudioMixer> _mixer;
    std::shared_ptr<AudioMixer::Input> _input;
};

// Carries frames from an engine thread to the Qt thread, keeping only the newest.
struct FrameSlot {
    std::mutex mutex;
    QImage frame;
    bool posted = false;
    class EngineRemoteVideoTrack* owner = nullptr; // read and written on the Qt thread only
};

class EngineRemoteVideoTrack : public VideoTrack {
    Q_OBJECT
public:
    EngineRemoteVideoTrack(EngineClient& client, QString sid, Handle track);
    ~EngineRemoteVideoTrack() override;

    QString sid() const override { return _sid; }
    TrackKind kind() const override { return TrackKind::video; }
    TrackSource source() const override { return _source; }
    bool isRemote() const override { return true; }
    QImage latestFrame() const override { return _frame; }

    void setSource(TrackSource source) { _source = source; }
    void showFrame(QImage frame);
    void release();

private:
    EngineClient& _client;
    QString _sid;
    TrackSource _source = TrackSource::screenShare;
    Handle _track;
    Handle _stream;
    std::shared_ptr<FrameSlot> _slot;
    QImage _frame;
};

class EngineScreenShareTrack : public LocalVideoTrack {
    Q_OBJECT
public:
    EngineScreenShareTrack(EngineClient& client, Handle source, Handle track, ScreenGrabber* grabber);
    ~EngineScreenShareTrack() override;

    QString sid() const override { return _sid; }
    TrackKind kind() const override { return TrackKind::video; }
    TrackSource source() const override { return TrackSource::screenShare; }
    bool isRemote() const override { return false; }
    QImage latestFrame() const override { return _frame; }
    QCoro::Task<> stop() override;
    void release() override;

    void setSid(const QString& sid) { _sid = sid; }
    std::uint64_t trackHandle() const { return _track.id(); }

private:
    // On the capture thread.
    static void send(EngineClient& client, std::uint64_t source, const QElapsedTimer& clock, const QImage& frame);

    EngineClient& _client;
    Handle _source;
    Handle _track;
    std::unique_ptr<ScreenGrabber> _grabber;
    QString _sid;
    QImage _frame;
    QElapsedTimer _clock;
};

} // namespace ostrim::voice::engine
