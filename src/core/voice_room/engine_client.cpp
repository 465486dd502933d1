/*
 * Connects the application to the voice engine library. instance() loads the library once and
 * registers receive() as its callback; request() sends a serialized message and returns the parsed
 * immediate answer, while slower results arrive later as events carrying an async id.
 * onEngineEvent() sorts those events on the engine's thread: media frames go straight to the
 * sinks, log texts are stripped of tokens, captured-frame completions are answered at once, and
 * the rest is queued to the client's thread. CompletionBook pairs async ids with waiters in
 * whichever order the two arrive. Engine handles must be dropped explicitly, which Handle does on
 * destruction.
 */
#include "core/voice_room/engine_client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <qcoro/qcorosignal.h>

#include "core/logging/log_categories.h"
#include "core/version/version.h"
#include "core/voice_room/engine_library.h"
#include "core/voice_room/voice_room.h"

namespace ostrim::voice::engine {

namespace {

// Filled by the single load attempt in EngineClient::instance(). The dropHandle pointer is tested
// before use, as a Handle can be destroyed in a process where no engine was loaded.
native::EngineEntryPoints g_entry;
EngineClient* g_client = nullptr;
QString g_loadError;

// The engine's threads outlive the application: an event it sends while the process ends
// would reach objects already destroyed (the log's patterns and categories, the client's
// own). Once the end begins nothing it sends is heard, and the end waits, briefly, for what
// is being heard. Both are trivially destroyed, so they stay valid to the last.
std::atomic<bool> g_ending{false};
std::atomic<int> g_hearing{0};

void stopHearingEngine()
{
    g_ending = true;
    // Sleeps in steps of at least 1 ms, 1000 at most, so a callback that hangs delays the exit by
    // about a second rather than blocking it. A second run costs nothing once the count is 0.
    for (int waited = 0; g_hearing.load() > 0 && waited < 1000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QString envPath(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The environment wins over the path compiled in; with neither, the result is empty.
QString stubsPath()
{
    const QString override = envPath("OSTRIM_VOICE_ENGINE_STUBS");
    if (!override.isEmpty()) {
        return override;
    }
#ifdef OSTRIM_VOICE_ENGINE_STUBS
    return QStringLiteral(OSTRIM_VOICE_ENGINE_STUBS);
#else
    return {};
#endif
}

} // namespace

QString withoutSecrets(QString text)
{
    // Matches three parts joined by dots, of which the last may be empty, so a token without a
    // signature is caught too.
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*"));
    // Covers tokens of other shapes in an address: "access_token=abc&x=1" becomes
    // "access_token=<token>&x=1", the match ending at the next & or space.
    static const QRegularExpression query(QStringLiteral("(access_token=)[^&\\s]+"));
    text.replace(jwt, QStringLiteral("<token>"));
    text.replace(query, QStringLiteral("\\1<token>"));
    return text;
}

namespace {

// Finds the async id in whichever message the event holds. 0 stands for no id, which works because
// nextAsyncId() starts at 1; a new kind of completion must be added here or deliver() will discard
// it.
std::uint64_t completionId(const proto::FfiEvent& event)
{
    switch (event.message_case()) {
    case proto::FfiEvent::kConnect:
        return event.connect().async_id();
    case proto::FfiEvent::kDisconnect:
        return event.disconnect().async_id();
    case proto::FfiEvent::kDispose:
        return event.dispose().async_id();
    case proto::FfiEvent::kPublishTrack:
        return event.publish_track().async_id();
    case proto::FfiEvent::kUnpublishTrack:
        return event.unpublish_track().async_id();
    case proto::FfiEvent::kCaptureAudioFrame:
        return event.capture_audio_frame().async_id();
    case proto::FfiEvent::kGetSessionStats:
        return event.get_session_stats().async_id();
    default:
        return 0;
    }
}

// The counterpart for requests: request() uses it to find the waiter to remove when the engine
// refuses. A kind that is not listed gives 0 and leaves the book untouched.
std::uint64_t requestAsyncId(const proto::FfiRequest& request)
{
    switch (request.message_case()) {
    case proto::FfiRequest::kConnect:
        return request.connect().request_async_id();
    case proto::FfiRequest::kDisconnect:
        return request.disconnect().request_async_id();
    case proto::FfiRequest::kPublishTrack:
        return request.publish_track().request_async_id();
    case proto::FfiRequest::kUnpublishTrack:
        return request.unpublish_track().request_async_id();
    case proto::FfiRequest::kCaptureAudioFrame:
        return request.capture_audio_frame().request_async_id();
    case proto::FfiRequest::kGetSessionStats:
        return request.get_session_stats().request_async_id();
    default:
        return 0;
    }
}

// Awaitable end of one completion.
class CompletionWaiter : public QObject {
    Q_OBJECT
public:
    proto::FfiEvent event;
    // Set before done() is emitted, so completion() can tell that the answer came before it began
    // to listen.
    bool finished = false;
Q_SIGNALS:
    void done();
};

} // namespace

std::atomic<int> Handle::_live{0};

// Id 0 means no handle and is not counted, which keeps _live equal to the number of objects that
// hold a real id.
Handle::Handle(std::uint64_t id) : _id(id)
{
    if (_id != 0) {
        ++_live;
    }
}

Handle& Handle::operator=(Handle&& other) noexcept
{
    // Without this test, moving a handle onto itself would drop the id it is meant to keep. The
    // live count needs no change for the id taken over, since it only changes holder.
    if (this != &other) {
        reset();
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

// Safe to repeat: the id is cleared after the first drop, so the engine is told once and the count
// falls once.
void Handle::reset()
{
    if (_id == 0) {
        return;
    }
    if (g_entry.dropHandle) {
        g_entry.dropHandle(_id);
    }
    _id = 0;
    --_live;
}

// An empty result tells instance() that there is no engine to load.
QString engineLibraryPath()
{
    const QString override = envPath("OSTRIM_VOICE_ENGINE_LIBRARY");
    if (!override.isEmpty()) {
        return override;
    }
#if defined(Q_OS_WIN)
    return QCoreApplication::applicationDirPath() + QStringLiteral("/livekit_ffi.dll");
#elif defined(OSTRIM_VOICE_ENGINE_LIBRARY)
    return QStringLiteral(OSTRIM_VOICE_ENGINE_LIBRARY);
#else
    return {};
#endif
}

EngineClient* EngineClient::instance(QString* error)
{
    // One attempt per process: a failed load is not retried, and later calls return null with the
    // remembered reason.
    static bool attempted = false;
    if (!attempted) {
        attempted = true;
        const QString path = engineLibraryPath();
        if (path.isEmpty()) {
            g_loadError = QStringLiteral("this build has no voice engine");
        } else if (!QFileInfo::exists(path)) {
            g_loadError = QStringLiteral("the voice engine library is missing (%1)").arg(QFileInfo(path).fileName());
        } else {
            const std::string why =
                native::loadEngineLibrary(path.toStdString(), stubsPath().toStdString(), g_entry);
            if (!why.empty()) {
                g_loadError = QStringLiteral("the voice engine library could not be loaded: %1")
                                  .arg(QString::fromStdString(why));
            } else {
                // What an event may touch is built now, before the end is registered, so
                // that the end is heard before any of it is destroyed (a process may end by
                // exit() without its application's destructor, as when its display goes).
                withoutSecrets(QString());
                lcVoice();
                // Exit handlers run in reverse order of registration, and statics built earlier
                // are destroyed after them. The post routine covers the usual end, where the
                // application object is destroyed first.
                std::atexit(stopHearingEngine);
                qAddPostRoutine(stopHearingEngine);
                g_client = new EngineClient();
                // The first call may come from another thread, yet events queued to this object
                // have to run on the application's thread.
                g_client->moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread()
                                                                    : g_client->thread());
                // Comes last, because from here on the engine may call receive(), which needs
                // g_client to be set.
                g_entry.initialize(&EngineClient::receive, true, "ostrim", kAppVersion);
            }
        }
    }
    if (!g_client && error) {
        *error = g_loadError;
    }
    return g_client;
}

void EngineClient::receive(const std::uint8_t* data, std::size_t length)
{
    // Counted before g_ending is read. In the other order, stopHearingEngine() could see a count
    // of 0 while a callback that had already passed the test was about to start.
    ++g_hearing;
    if (g_client && !g_ending) {
        g_client->onEngineEvent(data, length);
    }
    --g_hearing;
}

// Blocks only for the engine's immediate answer; a result that takes longer is matched by async id
// through onCompletion() or completion(). Must be reached through a loaded client, as the entry
// point is called without a test.
proto::FfiResponse EngineClient::request(const proto::FfiRequest& request)
{
    const std::string bytes = request.SerializeAsString();
    const std::uint8_t* responseData = nullptr;
    std::size_t responseLength = 0;
    const std::uint64_t owner = g_entry.request(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                                &responseData, &responseLength);
    proto::FfiResponse response;
    // The response bytes belong to the engine until the owner handle is dropped, so they are
    // parsed into our own message first.
    const bool parsed = responseData && response.ParseFromArray(responseData, int(responseLength));
    if (owner != 0) {
        g_entry.dropHandle(owner);
    }
    if (!parsed || response.message_case() == proto::FfiResponse::MESSAGE_NOT_SET) {
        // Nothing will complete a request the engine refused.
        if (const std::uint64_t id = requestAsyncId(request)) {
            // A waiter may have been registered before the request was sent. It is removed without
            // being called, as the exception already tells the caller.
            _book.forget(id);
        }
        throw VoiceRoomError(QStringLiteral("The voice engine refused a request."));
    }
    return response;
}

// An empty clock falls back to the system time in milliseconds.
CompletionBook::CompletionBook(Clock clock)
    : _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

// A waiter is answered outside the lock: what it runs may wait for more.
void CompletionBook::wait(std::uint64_t asyncId, Done done, const void* owner, std::shared_ptr<const void> keepAlive)
{
    std::unique_lock lock(_mutex);
    purge();
    const auto early = _early.find(asyncId);
    // The completion overtook its waiter, so done runs right here, on the calling thread, before
    // wait() returns. The lock goes first because the mutex is not recursive and done may use the
    // book again.
    if (early != _early.end()) {
        const proto::FfiEvent event = std::move(early->second);
        _early.erase(early);
        lock.unlock();
        done(event);
        return;
    }
    _waiters[asyncId] = Waiter{std::move(done), owner, std::move(keepAlive)};
    // Ids only grow: past the bound the oldest waiter has long been forgotten by the engine.
    while (_waiters.size() > kWaiterBound) {
        Waiter oldest = std::move(_waiters.begin()->second);
        _waiters.erase(_waiters.begin());
        retire(oldest);
    }
}

void CompletionBook::deliver(std::uint64_t asyncId, const proto::FfiEvent& event)
{
    std::unique_lock lock(_mutex);
    purge();
    const auto it = _waiters.find(asyncId);
    if (it == _waiters.end()) {
        // Nobody waits yet, so the event is kept for a later wait(). If the id is already there
        // the first event stays, and beyond 64 entries the lowest id goes.
        _early.emplace(asyncId, event);
        while (_early.size() > kEarlyBound) {
            _early.erase(_early.begin());
        }
        return;
    }
    // Taken out of the map before the call, so it is answered once. The local copy also holds
    // keepAlive until done has returned.
    Waiter waiter = std::move(it->second);
    _waiters.erase(it);
    lock.unlock();
    waiter.done(event);
}

// Clears both sides, whichever of waiter or early event exists; an unknown id changes nothing.
void CompletionBook::forget(std::uint64_t asyncId)
{
    std::lock_guard lock(_mutex);
    _waiters.erase(asyncId);
    _early.erase(asyncId);
}

std::size_t CompletionBook::waiting() const
{
    std::lock_guard lock(_mutex);
    return _waiters.size();
}

std::size_t CompletionBook::early() const
{
    std::lock_guard lock(_mutex);
    return _early.size();
}

// Expects _mutex to be held by the caller, which is one more reason why done is posted and not
// called here. The kept buffer and the answer part ways: the answer goes out on the next turn of
// the event loop, the buffer stays for kKeepAfterCloseMs.
void CompletionBook::retire(Waiter& waiter)
{
    if (waiter.keepAlive) {
        _retired.emplace_back(_clock() + kKeepAfterCloseMs, std::move(waiter.keepAlive));
    }
    if (waiter.done) {
        // Whoever awaits this goes on, though not from inside the owner's closing.
        QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(waiter.done)] { done(proto::FfiEvent()); });
    }
}

void CompletionBook::dropOwner(const void* owner)
{
    // Null is the default for waiters without an owner, so accepting it would give up all of those
    // at once.
    if (!owner) {
        return;
    }
    std::lock_guard lock(_mutex);
    for (auto it = _waiters.begin(); it != _waiters.end();) {
        if (it->second.owner == owner) {
            retire(it->second);
            it = _waiters.erase(it);
        } else {
            ++it;
        }
    }
    purge();
}

// Expects _mutex to be held. No timer drives it: a buffer is let go at the first use of the book
// that purges after its deadline. One retired at 50000 has the deadline 60000, so it is kept at
// 59999 and freed at 60000.
void CompletionBook::purge()
{
    const qint64 now = _clock();
    std::erase_if(_retired, [now](const auto& r) { return r.first <= now; });
}

std::size_t CompletionBook::retired()
{
    std::lock_guard lock(_mutex);
    purge();
    return _retired.size();
}

void EngineClient::onCompletion(std::uint64_t asyncId, std::function<void(const proto::FfiEvent&)> done,
                                const void* owner, std::shared_ptr<const void> keepAlive)
{
    _book.wait(asyncId, std::move(done), owner, std::move(keepAlive));
}

// Turns the callback into something a coroutine can await. The waiter is shared with the callback,
// so it stays alive for whichever of the two finishes last. If the owner closes, the result is an
// empty event, which callers must tell apart from a real one.
QCoro::Task<proto::FfiEvent> EngineClient::completion(std::uint64_t asyncId, const void* owner)
{
    auto waiter = std::make_shared<CompletionWaiter>();
    onCompletion(asyncId, [waiter](const proto::FfiEvent& event) {
        waiter->event = event;
        waiter->finished = true;
        Q_EMIT waiter->done();
    }, owner);
    // An early completion has already emitted done() inside onCompletion(), and waiting for the
    // signal now would never end.
    if (!waiter->finished) {
        co_await qCoro(waiter.get(), &CompletionWaiter::done);
    }
    co_return waiter->event;
}

void EngineClient::setAudioSink(std::uint64_t streamHandle, std::shared_ptr<AudioStreamSink> sink)
{
    std::lock_guard lock(_sinksMutex);
    _audioSinks[streamHandle] = std::move(sink);
}

void EngineClient::setVideoSink(std::uint64_t streamHandle, std::shared_ptr<VideoStreamSink> sink)
{
    std::lock_guard lock(_sinksMutex);
    _videoSinks[streamHandle] = std::move(sink);
}

// Stops further lookups, but a frame already being handled keeps its own reference, so the sink
// may get one more call and may be destroyed on the engine's thread.
void EngineClient::removeSink(std::uint64_t streamHandle)
{
    std::shared_ptr<AudioStreamSink> audio;
    std::shared_ptr<VideoStreamSink> video;
    {
        std::lock_guard lock(_sinksMutex);
        // Released outside the lock: a sink's destructor may take locks of its own.
        if (auto it = _audioSinks.find(streamHandle); it != _audioSinks.end()) {
            audio = std::move(it->second);
            _audioSinks.erase(it);
        }
        if (auto it = _videoSinks.find(streamHandle); it != _videoSinks.end()) {
            video = std::move(it->second);
            _videoSinks.erase(it);
        }
    }
}

// For ids that no Handle object owns, such as those of incoming frames; Handle::liveCount() does
// not count them.
void EngineClient::dropHandle(std::uint64_t id)
{
    if (id != 0 && g_entry.dropHandle) {
        g_entry.dropHandle(id);
    }
}

// Runs inside receive(), so time spent here holds up the engine's thread and, at exit,
// stopHearingEngine().
void EngineClient::onEngineEvent(const std::uint8_t* data, std::size_t length)
{
    proto::FfiEvent event;
    if (!event.ParseFromArray(data, int(length))) {
        return;
    }
    if (event.has_audio_stream_event() && event.audio_stream_event().has_frame_received()) {
        const auto& stream = event.audio_stream_event();
        const auto& frame = stream.frame_received().frame();
        std::shared_ptr<AudioStreamSink> sink;
        {
            std::lock_guard lock(_sinksMutex);
            if (auto it = _audioSinks.find(stream.stream_handle()); it != _audioSinks.end()) {
                sink = it->second;
            }
        }
        // Called without the sinks lock, so a sink may add or remove sinks itself. The samples are
        // the engine's memory and last only until the drop below.
        if (sink) {
            const auto& info = frame.info();
            sink->onAudio(reinterpret_cast<const std::int16_t*>(info.data_ptr()), int(info.samples_per_channel()),
                          int(info.num_channels()), int(info.sample_rate()));
        }
        // Dropped even when no sink took the frame, since each frame arrives with a handle that we
        // have to give back.
        dropHandle(frame.handle().id());
        return;
    }
    if (event.has_video_stream_event() && event.video_stream_event().has_frame_received()) {
        const auto& stream = event.video_stream_event();
        const auto& buffer = stream.frame_received().buffer();
        std::shared_ptr<VideoStreamSink> sink;
        {
            std::lock_guard lock(_sinksMutex);
            if (auto it = _videoSinks.find(stream.stream_handle()); it != _videoSinks.end()) {
                sink = it->second;
            }
        }
        const auto& info = buffer.info();
        if (sink && info.type() == kEngineXrgb && info.data_ptr() != 0) {
            const int width = int(info.width());
            const int height = int(info.height());
            // A missing or zero stride means tightly packed rows: 1280 pixels across give 5120
            // bytes.
            const int stride = info.has_stride() && info.stride() > 0 ? int(info.stride()) : width * 4;
            const QImage view(reinterpret_cast<const uchar*>(info.data_ptr()), width, height, stride,
                              QImage::Format_RGB32);
            // The view only wraps the engine's buffer; the deep copy lets the sink keep the
            // picture after the handle is dropped.
            sink->onVideo(view.copy());
        }
        dropHandle(buffer.handle().id());
        return;
    }
    if (event.has_logs()) {
        // Lower levels are the more severe ones, so this passes warnings and errors. The rfind()
        // from position 0 is a test for how the message begins.
        for (const auto& record : event.logs().records()) {
            // The engine lets a remote track's handle go by itself once the track is gone,
            // which may be before we hear of it; our drop of it then is harmless.
            if (record.level() <= proto::LOG_WARN &&
                record.message().rfind("Attempted to drop unknown FFI handle", 0) != 0) {
                qCWarning(lcVoice).noquote() << "[Voice] engine:" << withoutSecrets(QString::fromStdString(record.message()));
            }
        }
        return;
    }
    if (event.has_panic()) {
        qCWarning(lcVoice).noquote() << "[Voice] engine failure:" << withoutSecrets(QString::fromStdString(event.panic().message()));
        return;
    }
    // Answered on this thread, without passing through the event loop, so its waiter's done runs
    // here.
    if (event.message_case() == proto::FfiEvent::kCaptureAudioFrame) {
        _book.deliver(event.capture_audio_frame().async_id(), event);
        return;
    }
    // The parsed event moves into the queued call, because the engine's bytes are not ours to read
    // after this returns.
    QMetaObject::invokeMethod(this, [this, event = std::move(event)] { deliver(event); }, Qt::QueuedConnection);
}

// Splits what was queued: room events go out as a signal and never reach the book, and events
// without an async id end here.
void EngineClient::deliver(const proto::FfiEvent& event)
{
    if (event.has_room_event()) {
        Q_EMIT roomEvent(event.room_event());
        return;
    }
    if (event.has_audio_stream_event() || event.has_video_stream_event()) {
        return; // end of a stream: its owner removes the sink when it lets the stream go
    }
    const std::uint64_t id = completionId(event);
    if (id == 0) {
        return;
    }
    _book.deliver(id, event);
}

} // namespace ostrim::voice::engine

#include "engine_client.moc"
