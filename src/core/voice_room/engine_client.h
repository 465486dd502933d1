#pragma once

// The process's one connection to the voice engine: requests go in as protobuf messages,
// events come back on the engine's own threads. Room events and completions are queued
// onto the Qt thread; audio and video frames are copied out where they arrive (so the
// engine's buffers go back at once) and handed to their sinks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QImage>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "voice_engine.pb.h"

namespace ostrim::voice::engine {

namespace proto = livekit::proto;

class EngineClient;

// An engine handle we own: dropped when this goes. Move-only.
class Handle {
public:
    Handle() = default;
    explicit Handle(std::uint64_t id);
    Handle(Handle&& other) noexcept : _id(std::exchange(other._id, 0)) {}
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    std::uint64_t id() const { return _id; }
    explicit operator bool() const { return _id != 0; }
    void reset();

    // Handles of ours that are alive, across the process.
    static int liveCount() { return _live.load(); }

private:
    std::uint64_t _id = 0;
    static std::atomic<int> _live;
};

// Receives the frames of one engine stream, on an engine thread.
class AudioStreamSink {
public:
    virtual ~AudioStreamSink() = default;
    virtual void onAudio(const std::int16_t* samples, int samplesPerChannel, int channels, int sampleRate) = 0;
};

class VideoStreamSink {
public:
    virtual ~VideoStreamSink() = default;
    virtual void onVideo(QImage frame) = 0;
};

class EngineClient : public QObject {
    Q_OBJECT
public:
    // The engine, loaded on first use. Null when it cannot be loaded; `error` then says why.
    static EngineClient* instance(QString* error = nullptr);

    // Sends a request; a request the engine refuses raises VoiceRoomError.
    proto::FfiResponse request(const proto::FfiRequest& request);
    std::uint64_t nextAsyncId() { return ++_asyncIds; }
    // Runs `done` on the Qt thread when the completion with this id arrives.
    void onCompletion(std::uint64_t asyncId, std::function<void(const proto::FfiEvent&)> done);
    // The completion with this id, awaited.
    QCoro::Task<proto::FfiEvent> completion(std::uint64_t asyncId);

    void setAudioSink(std::uint64_t streamHandle, std::shared_ptr<AudioStreamSink> sink);
    void setVideoSink(std::uint64_t streamHandle, std::shared_ptr<VideoStreamSink> sink);
    void removeSink(std::uint64_t streamHandle);

    void dropHandle(std::uint64_t id);

Q_SIGNALS:
    // On the Qt thread.
    void roomEvent(const livekit::proto::RoomEvent& event);

private:
    EngineClient() = default;
    static void receive(const std::uint8_t* data, std::size_t length);
    void onEngineEvent(const std::uint8_t* data, std::size_t length); // engine thread
    void deliver(const proto::FfiEvent& event);                         // Qt thread

    std::atomic<std::uint64_t> _asyncIds{0};
    std::map<std::uint64_t, std::function<void(const proto::FfiEvent&)>> _completions;
    std::map<std::uint64_t, proto::FfiEvent> _early; // completions that came before their waiter
    std::mutex _sinksMutex;
    std::map<std::uint64_t, std::shared_ptr<AudioStreamSink>> _audioSinks;
    std::map<std::uint64_t, std::shared_ptr<VideoStreamSink>> _videoSinks;
};

// Where the engine library is looked for (an environment override first).
QString engineLibraryPath();

// Engine texts can carry the signalling address, and with it a room token: this takes
// tokens out before a text is logged or shown.
QString withoutSecrets(QString text);

} // namespace ostrim::voice::engine
