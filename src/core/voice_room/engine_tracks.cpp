/*
 * Moves sound and pictures between the engine and the app, in both directions. Received audio
 * passes from an engine stream through a sink into an AudioMixer input; received video passes
 * through a one-frame slot to the application's thread, where its track announces it. Microphone
 * samples come in chunks of any length and are cut into 10 ms frames, processed, measured and
 * handed to the engine with a limit on how many may be pending. Screen images go to the engine
 * straight from the capture thread. Every track's release() cuts off the data flow before it lets
 * go of the track handle.
 */
#include "core/voice_room/engine_tracks.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ostrim::voice::engine {

namespace {

constexpr int kFrameSamples = kVoiceSampleRate / 100; // 10 ms

// Shares ownership of the mixer and the input, so an audio callback still running while its track
// is released writes to objects that exist.
class MixerSink : public AudioStreamSink {
public:
    MixerSink(std::shared_ptr<AudioMixer> mixer, std::shared_ptr<AudioMixer::Input> input)
        : _mixer(std::move(mixer)), _input(std::move(input))
    {
    }
    void onAudio(const std::int16_t* samples, int samplesPerChannel, int channels, int) override
    {
        _mixer->write(_input, samples, samplesPerChannel, channels);
    }

private:
    std::shared_ptr<AudioMixer> _mixer;
    std::shared_ptr<AudioMixer::Input> _input;
};

// Hands decoded frames to the application's thread, keeping only the newest. If A, B and C arrive
// before the event loop runs, A queues the call, B and C merely replace the stored image, and C
// alone is shown. Slow painting therefore costs skipped frames, not a growing queue.
class SlotSink : public VideoStreamSink {
public:
    explicit SlotSink(std::shared_ptr<FrameSlot> slot) : _slot(std::move(slot)) {}
    void onVideo(QImage frame) override
    {
        std::lock_guard lock(_slot->mutex);
        _slot->frame = std::move(frame);
        // Without an application object there is no thread to post to. `posted` stays false, so a
        // later frame tries again.
        if (_slot->posted || !QCoreApplication::instance()) {
            return;
        }
        _slot->posted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [slot = _slot] {
                QImage frame;
                {
                    std::lock_guard lock(slot->mutex);
                    frame = std::move(slot->frame);
                    // Cleared under the same lock that takes the frame: an image stored after this
                    // point queues a new call and cannot be left lying in the slot.
                    slot->posted = false;
                }
                // Runs outside the lock, so whatever reacts to the new frame does not hold up the
                // thread delivering the next one.
                if (slot->owner) {
                    slot->owner->showFrame(std::move(frame));
                }
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<FrameSlot> _slot;
};

} // namespace

// Returns null both when no processing is asked for and when the engine refuses it. Callers must
// accept null: MicrophoneSender then sends the samples as they came.
std::shared_ptr<EngineAudioProcessing> EngineAudioProcessing::create(EngineClient& client,
                                                                     const AudioCaptureOptions& options)
{
    if (!options.echoCancellation && !options.noiseSuppression && !options.autoGainControl &&
        !options.highPassFilter) {
        return nullptr;
    }
    proto::FfiRequest request;
    auto* apm = request.mutable_new_apm();
    apm->set_echo_canceller_enabled(options.echoCancellation);
    apm->set_noise_suppression_enabled(options.noiseSuppression);
    apm->set_gain_controller_enabled(options.autoGainControl);
    apm->set_high_pass_filter_enabled(options.highPassFilter);
    try {
        Handle handle(client.request(request).new_apm().apm().handle().id());
        return std::shared_ptr<EngineAudioProcessing>(new EngineAudioProcessing(client, std::move(handle)));
    } catch (const VoiceRoomError&) {
        return nullptr;
    }
}

// Works in place: the caller finds the processed samples in the buffer it passed. If the request
// fails, the error is swallowed and the frame goes on.
void EngineAudioProcessing::processCapture(std::int16_t* samples, int count)
{
    // The engine takes exactly 10 ms and aborts on anything else.
    if (count != kFrameSamples) {
        return;
    }
    proto::FfiRequest request;
    auto* process = request.mutable_apm_process_stream();
    process->set_apm_handle(_handle.id());
    process->set_data_ptr(reinterpret_cast<std::uint64_t>(samples));
    process->set_size(std::uint32_t(count * sizeof(std::int16_t))); // bytes
    process->set_sample_rate(kVoiceSampleRate);
    process->set_num_channels(1);
    // The same mutex guards processRender(), so capture and playback, which may come from
    // different threads, reach this handle one at a time.
    std::lock_guard lock(_mutex);
    try {
        _client.request(request);
    } catch (const VoiceRoomError&) {
    }
}

void EngineAudioProcessing::processRender(const std::int16_t* samples, int count)
{
    if (count != kFrameSamples) {
        return;
    }
    // Taken before the copy, because `_render` is one buffer reused by every call and must stay
    // unchanged until the request returns.
    std::lock_guard lock(_mutex);
    _render.assign(samples, samples + count); // the engine may write to what it is given
    proto::FfiRequest request;
    auto* process = request.mutable_apm_process_reverse_stream();
    process->set_apm_handle(_handle.id());
    process->set_data_ptr(reinterpret_cast<std::uint64_t>(_render.data()));
    process->set_size(std::uint32_t(count * sizeof(std::int16_t)));
    process->set_sample_rate(kVoiceSampleRate);
    process->set_num_channels(1);
    try {
        _client.request(request);
    } catch (const VoiceRoomError&) {
    }
}

// The returned callback holds the sender weakly, so an audio device that keeps it does not keep
// the sender alive. The lock() holds the sender for the length of one push; once it is gone,
// samples are ignored.
SampleSink MicrophoneSender::sink(const std::shared_ptr<MicrophoneSender>& sender)
{
    return [weak = std::weak_ptr<MicrophoneSender>(sender)](const std::int16_t* samples, int count) {
        if (auto alive = weak.lock()) {
            alive->push(samples, count);
        }
    };
}

void MicrophoneSender::setSource(Handle source, std::shared_ptr<EngineAudioProcessing> processing)
{
    std::lock_guard lock(_mutex);
    _source = std::move(source);
    _processing = std::move(processing);
}

void MicrophoneSender::setSending(bool sending)
{
    std::lock_guard lock(_mutex);
    _sending = sending;
    // A partly filled frame is discarded on every switch, so samples from before a pause are never
    // joined to those after it.
    _frame.clear();
    if (!sending) {
        _level = 0;
    }
}

double MicrophoneSender::level() const
{
    std::lock_guard lock(_mutex);
    return _sending ? _level : 0.0;
}

// After this, push() returns at once for want of a source. The completions are dropped after the
// mutex is let go, not under it.
void MicrophoneSender::release()
{
    {
        std::lock_guard lock(_mutex);
        _sending = false;
        _frame.clear();
        _level = 0;
        _source.reset();
        _processing.reset();
    }
    // Frames whose completion has not come are not waited for once the source is gone.
    _client.dropOwner(this);
}

// Chunks need not match the frame size: 25 ms of samples sends two frames and leaves 5 ms in
// `_frame` for the next call to complete. The mutex is held throughout, so setSending() and
// release() take effect between chunks, never within one.
void MicrophoneSender::push(const std::int16_t* samples, int count)
{
    std::lock_guard lock(_mutex);
    if (!_sending || !_source) {
        return;
    }
    _frame.reserve(kFrameSamples);
    for (int i = 0; i < count; ++i) {
        _frame.push_back(samples[i]);
        if (int(_frame.size()) == kFrameSamples) {
            sendFrame();
            _frame.clear();
        }
    }
}

// Called by push() with `_mutex` held and exactly one full frame. The level is measured after
// processing and before the pending limit is checked, so it keeps moving even while frames are
// being dropped.
void MicrophoneSender::sendFrame()
{
    if (_processing) {
        _processing->processCapture(_frame.data(), int(_frame.size()));
    }
    int peak = 0;
    for (const std::int16_t s : _frame) {
        peak = std::max(peak, std::abs(int(s)));
    }
    // Peak level with a short release, close to what a sender reports over its last frames.
    _level = std::max(double(peak) / 32768.0, _level * 0.7);
    if (_inFlight->load() >= kMaxInFlight) {
        ++_dropped;
        return;
    }
    // A copy of its own for each frame, as push() clears and refills `_frame` right after this
    // call.
    auto buffer = std::make_shared<std::vector<std::int16_t>>(_frame);
    const std::uint64_t id = _client.nextAsyncId();
    proto::FfiRequest request;
    auto* capture = request.mutable_capture_audio_frame();
    capture->set_source_handle(_source.id());
    capture->set_request_async_id(id);
    auto* info = capture->mutable_buffer();
    info->set_data_ptr(reinterpret_cast<std::uint64_t>(buffer->data()));
    info->set_num_channels(1);
    info->set_sample_rate(kVoiceSampleRate);
    info->set_samples_per_channel(std::uint32_t(buffer->size()));
    // Counted, and the completion registered, before the request is made, since the answer may
    // come on another thread before request() returns. The callback captures the counter itself
    // and not the sender.
    ++*_inFlight;
    // The engine reads the samples until it completes the capture; the buffer lives until
    // then. The completion comes on an engine thread (see EngineClient::onCompletion).
    _client.onCompletion(
        id, [inFlight = _inFlight](const proto::FfiEvent&) { --*inFlight; }, this, buffer);
    try {
        _client.request(request);
    } catch (const VoiceRoomError&) {
        --*_inFlight;
        ++_dropped;
    }
}

EngineMicrophoneTrack::EngineMicrophoneTrack(EngineClient& client, std::shared_ptr<MicrophoneSender> sender, Handle source,
                                             Handle track, AudioCaptureOptions options,
                                             std::shared_ptr<EngineAudioProcessing> processing)
    : _client(client), _sender(std::move(sender)), _track(std::move(track)), _options(std::move(options)),
      _processing(std::move(processing))
{
    // Passes the `_processing` member, because the parameter of that name has already been moved
    // from. The sender alone keeps the source handle.
    _sender->setSource(std::move(source), _processing);
}

EngineMicrophoneTrack::~EngineMicrophoneTrack() { _sender->release(); }

QCoro::Task<std::optional<double>> EngineMicrophoneTrack::senderAudioLevel() { co_return _sender->level(); }

void EngineMicrophoneTrack::setSending(bool sending) { _sender->setSending(sending); }

void EngineMicrophoneTrack::release()
{
    _sender->release();
    _track.reset();
}

// The stream is requested before the mixer input is added, so if the engine refuses and request()
// throws, no input is left behind in the mixer.
EngineRemoteAudioTrack::EngineRemoteAudioTrack(EngineClient& client, QString sid, Handle track,
                                               std::shared_ptr<AudioMixer> mixer)
    : _client(client), _sid(std::move(sid)), _track(std::move(track)), _mixer(std::move(mixer))
{
    proto::FfiRequest request;
    auto* stream = request.mutable_new_audio_stream();
    stream->set_track_handle(_track.id());
    stream->set_type(proto::AUDIO_STREAM_NATIVE);
    stream->set_sample_rate(kVoiceSampleRate);
    stream->set_num_channels(1);
    const proto::FfiResponse response = _client.request(request);
    _stream = Handle(response.new_audio_stream().stream().handle().id());
    _input = _mixer->addInput();
    _client.setAudioSink(_stream.id(), std::make_shared<MixerSink>(_mixer, _input));
}

EngineRemoteAudioTrack::~EngineRemoteAudioTrack()
{
    release();
}

void EngineRemoteAudioTrack::setPlaybackEnabled(bool enabled)
{
    if (_input) {
        _input->setEnabled(enabled);
    }
}

bool EngineRemoteAudioTrack::isPlaybackEnabled() const
{
    return _input && _input->isEnabled();
}

void EngineRemoteAudioTrack::setVolume(double volume)
{
    if (_input) {
        // Gain runs from silence to double: 3.5 becomes 2.0 and -1 becomes 0. After release() the
        // call does nothing and volume() reads 0.
        _input->setGain(float(std::clamp(volume, 0.0, 2.0)));
    }
}

double EngineRemoteAudioTrack::volume() const
{
    return _input ? double(_input->gain()) : 0.0;
}

// Delivery stops first, then the stream and the mixer input go, and the track handle last. Each
// step leaves its member empty, so the destructor's call after an explicit release repeats
// nothing.
void EngineRemoteAudioTrack::release()
{
    if (_stream) {
        _client.removeSink(_stream.id());
        _stream.reset();
    }
    if (_input) {
        _mixer->removeInput(_input);
        _input.reset();
    }
    _track.reset();
}

EngineRemoteVideoTrack::EngineRemoteVideoTrack(EngineClient& client, QString sid, Handle track)
    : _client(client), _sid(std::move(sid)), _track(std::move(track)), _slot(std::make_shared<FrameSlot>())
{
    proto::FfiRequest request;
    auto* stream = request.mutable_new_video_stream();
    stream->set_track_handle(_track.id());
    stream->set_type(proto::VIDEO_STREAM_NATIVE);
    stream->set_format(kEngineXrgb);
    stream->set_normalize_stride(true);
    const proto::FfiResponse response = _client.request(request);
    _stream = Handle(response.new_video_stream().stream().handle().id());
    // Set before the sink is registered, so the first frame delivered already finds its owner.
    _slot->owner = this;
    _client.setVideoSink(_stream.id(), std::make_shared<SlotSink>(_slot));
}

EngineRemoteVideoTrack::~EngineRemoteVideoTrack()
{
    release();
}

// A null image is ignored and the previous frame stays current.
void EngineRemoteVideoTrack::showFrame(QImage frame)
{
    if (frame.isNull()) {
        return;
    }
    _frame = std::move(frame);
    Q_EMIT frameReceived();
}

void EngineRemoteVideoTrack::release()
{
    // Comes first so that a call already queued for the application's thread finds no owner and
    // drops its frame.
    _slot->owner = nullptr;
    if (_stream) {
        _client.removeSink(_stream.id());
        _stream.reset();
    }
    _track.reset();
}

EngineScreenShareTrack::EngineScreenShareTrack(EngineClient& client, Handle source, Handle track,
                                               ScreenGrabber* grabber)
    : _client(client), _source(std::move(source)), _track(std::move(track)), _grabber(grabber)
{
    _clock.start();
    // Frames go to the engine from the capture thread; this thread only shows the newest.
    _grabber->setFrameSink([&client = _client, source = _source.id(), clock = _clock](const QImage& frame) {
        send(client, source, clock, frame);
    });
    connect(_grabber.get(), &ScreenGrabber::frameGrabbed, this, [this](const QImage& frame) {
        _frame = frame;
        Q_EMIT frameReceived();
    });
    _grabber->start();
}

EngineScreenShareTrack::~EngineScreenShareTrack()
{
    release();
}

void EngineScreenShareTrack::send(EngineClient& client, std::uint64_t source, const QElapsedTimer& clock,
                                  const QImage& frame)
{
    proto::FfiRequest request;
    auto* capture = request.mutable_capture_video_frame();
    capture->set_source_handle(source);
    capture->set_timestamp_us(clock.nsecsElapsed() / 1000);
    capture->set_rotation(proto::VIDEO_ROTATION_0);
    auto* info = capture->mutable_buffer();
    info->set_type(kEngineXrgb);
    info->set_width(std::uint32_t(frame.width()));
    info->set_height(std::uint32_t(frame.height()));
    info->set_data_ptr(reinterpret_cast<std::uint64_t>(frame.constBits()));
    info->set_stride(std::uint32_t(frame.bytesPerLine()));
    try {
        // The engine converts the frame before it answers, so `frame` may go afterwards.
        client.request(request);
    } catch (const VoiceRoomError&) {
        // one frame lost; the next one is along in a moment
    }
}

// Only ends the grabbing; the source and track handles stay until release(), which stops the
// grabber again.
QCoro::Task<> EngineScreenShareTrack::stop()
{
    if (_grabber) {
        _grabber->stop();
    }
    co_return;
}

void EngineScreenShareTrack::release()
{
    // Stopped first: no frame is sent to the source after it has gone.
    if (_grabber) {
        _grabber->stop();
    }
    _track.reset();
    _source.reset();
}

} // namespace ostrim::voice::engine
