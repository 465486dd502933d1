#pragma once

// The process's one connection to the voice engine: requests go in as protobuf messages,
// from any thread; events come back on the engine's own threads. Room events and most
// completions are queued onto the Qt thread; audio and video frames are copied out where they arrive (so the
// engine's buffers go back at once) and handed to their sinks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

// The engine's name for the layout of QImage::Format_RGB32 (32 bits a pixel, blue first in
// memory): the layout of every picture we hand it and ask of it.
inline constexpr proto::VideoBufferType kEngineXrgb = proto::BGRA;

// Frames of Format_RGB32.
class VideoStreamSink {
public:
    virtual ~VideoStreamSink() = default;
    virtual void onVideo(QImage frame) = 0;
};

// Who waits for which engine completion. Every waiter belongs to an owner (a room, a track);
// an owner that closes takes its waiters with it: those still awaited are answered with an
// empty event, on the next turn of the event loop, and what the engine may still read for
// them (a captured frame's samples) is kept a while longer and then let go. Completions that
// come before their waiter are kept for a short while, a bounded number of them. Safe to use
// from any thread; a waiter is answered on the thread its completion is delivered on.
class CompletionBook {
public:
    using Done = std::function<void(const proto::FfiEvent&)>;
    using Clock = std::function<qint64()>; // milliseconds

    static constexpr std::size_t kEarlyBound = 64;
    static constexpr std::size_t kWaiterBound = 4096;
    static constexpr qint64 kKeepAfterCloseMs = 10000;

    explicit CompletionBook(Clock clock = {});

    void wait(std::uint64_t asyncId, Done done, const void* owner = nullptr, std::shared_ptr<const void> keepAlive = {});
    // The completion with this id arrived.
    void deliver(std::uint64_t asyncId, const proto::FfiEvent& event);
    // The request of this id never reached the engine: nothing will come for it.
    void forget(std::uint64_t asyncId);
    // The owner closed.
    void dropOwner(const void* owner);

    std::size_t waiting() const;
    std::size_t early() const;
    // Buffers of closed owners kept until the engine is surely done with them.
    std::size_t retired();

private:
    struct Waiter {
        Done done;
        const void* owner = nullptr;
        std::shared_ptr<const void> keepAlive;
    };
    void retire(Waiter& waiter);
    void purge();

    Clock _clock;
    mutable std::mutex _mutex;
    std::map<std::uint64_t, Waiter> _waiters;
    std::map<std::uint64_t, proto::FfiEvent> _early;
    std::vector<std::pair<qint64, std::shared_ptr<const void>>> _retired;
};

class EngineClient : public QObject {
    Q_OBJECT
public:
    // The engine, loaded on first use. Null when it cannot be loaded; `error` then says why.
    static EngineClient* instance(QString* error = nullptr);

    // Sends a request; a request the engine refuses raises VoiceRoomError.
    proto::FfiResponse request(const proto::FfiRequest& request);
    std::uint64_t nextAsyncId() { return ++_asyncIds; }
    // Runs `done` when the completion with this id arrives, or with an empty event once
    // `owner` closed (dropOwner). `keepAlive` lives until then, and while the engine may
    // still read it. On the Qt thread, but for a captured audio frame's completion: that one
    // is answered on the engine's thread, where it arrives, so that the capture never waits
    // for a busy window (`done` must then be safe there).
    void onCompletion(std::uint64_t asyncId, std::function<void(const proto::FfiEvent&)> done,
                      const void* owner = nullptr, std::shared_ptr<const void> keepAlive = {});
    // The completion with this id, awaited.
    QCoro::Task<proto::FfiEvent> completion(std::uint64_t asyncId, const void* owner = nullptr);
    // Everything `owner` waits for is given up (a room or a track that closed).
    void dropOwner(const void* owner) { _book.dropOwner(owner); }
    std::size_t pendingCompletions() const { return _book.waiting() + _book.early(); }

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
    CompletionBook _book;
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
