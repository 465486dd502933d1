/*
 * Publishes, mutes and unpublishes the user's own microphone and screen share by sending requests
 * to the engine and awaiting their completions. The tracks, the open input device and the list of
 * publications are all held by the room, so each method works on the room's state and notifies it
 * after a change. The room can be closed or destroyed during any wait, which is why a guard is
 * checked before the room is touched again. A screen share takes two calls: one creates the track,
 * the next publishes it.
 */
#include "core/voice_room/engine_local_participant.h"

#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/voice_room/audio_backend.h"
#include "core/voice_room/engine_client.h"
#include "core/voice_room/engine_room_impl.h"
#include "core/voice_room/engine_tracks.h"
#include "core/voice_room/publish_gate.h"
#include "core/voice_room/screen_capture.h"

namespace ostrim::voice::engine {

namespace {

// The name is matched without regard to case, so "VP9" and "vp9" give the same codec. An empty or
// unknown name falls back to VP8.
proto::VideoCodec codecOf(const QString& name)
{
    const QString codec = name.toLower();
    if (codec == QLatin1String("vp9")) {
        return proto::VP9;
    }
    if (codec == QLatin1String("h264")) {
        return proto::H264;
    }
    if (codec == QLatin1String("av1")) {
        return proto::AV1;
    }
    if (codec == QLatin1String("h265")) {
        return proto::H265;
    }
    return proto::VP8;
}

proto::DegradationPreference degradationOf(DegradationPreference preference)
{
    // There is no default case, so a compiler that checks switches can point out a preference
    // added later. Balanced leaves the switch and shares the final return.
    switch (preference) {
    case DegradationPreference::maintainFramerate:
        return proto::DEGRADATION_PREFERENCE_MAINTAIN_FRAMERATE;
    case DegradationPreference::maintainResolution:
        return proto::DEGRADATION_PREFERENCE_MAINTAIN_RESOLUTION;
    case DegradationPreference::balanced:
        break;
    }
    return proto::DEGRADATION_PREFERENCE_BALANCED;
}

// The device is left out on purpose: changing only the device reopens the input and keeps the
// published track, while a difference in one of these four needs a new source.
bool sameProcessing(const AudioCaptureOptions& a, const AudioCaptureOptions& b)
{
    return a.noiseSuppression == b.noiseSuppression && a.echoCancellation == b.echoCancellation &&
           a.autoGainControl == b.autoGainControl && a.highPassFilter == b.highPassFilter;
}

} // namespace

QString EngineLocal::identity() const
{
    return _room.localIdentity();
}

// Returns copies, so a later mute or unpublish does not show in a list already handed out.
QList<TrackPublication> EngineLocal::audioTrackPublications() const
{
    QList<TrackPublication> out;
    for (const LocalPublication& local : _room.localPublications()) {
        if (local.publication.kind == TrackKind::audio) {
            out.append(local.publication);
        }
    }
    return out;
}

std::optional<TrackPublication> EngineLocal::screenSharePublication() const
{
    for (const LocalPublication& local : _room.localPublications()) {
        if (local.publication.source == TrackSource::screenShare) {
            return local.publication;
        }
    }
    return std::nullopt;
}

// Turning the microphone off closes the device and mutes, but keeps the track published, so
// turning it on again only has to reopen the device and unmute. A track is published when there is
// none yet, or when the wanted processing differs from that of the current one.
QCoro::Task<> EngineLocal::setMicrophoneEnabled(bool enabled, std::optional<AudioCaptureOptions> options)
{
    _room.requireConnected();
    EngineClient& client = _room.client();
    auto& microphone = _room.microphone();
    auto& input = _room.microphoneInput();
    QPointer<EngineRoom> self = _room.guard();
    // Another call may be in the middle of publishing. The gate is tested again after each
    // wake-up, since a different waiter may have closed it first, and the connection is checked
    // again because the call may have ended during the wait.
    while (_room.microphoneGate().isClosed()) {
        co_await _room.microphoneGate().opened();
        if (!self) {
            co_return;
        }
        _room.requireConnected();
    }

    // Needs a microphone, as it reads its track handle. The flag in the publication list is set
    // here as well, so it is right without waiting for an event from the engine.
    const auto setMute = [&](bool mute) {
        proto::FfiRequest request;
        request.mutable_local_track_mute()->set_track_handle(microphone->trackHandle());
        request.mutable_local_track_mute()->set_mute(mute);
        client.request(request);
        for (LocalPublication& local : _room.localPublications()) {
            if (local.publication.track == microphone) {
                local.publication.muted = mute;
            }
        }
    };

    if (!enabled) {
        // The device is closed even when no track was published.
        input.reset();
        if (microphone) {
            microphone->setSending(false);
            setMute(true);
            _room.notify();
        }
        co_return;
    }

    // Without explicit options the current track keeps its own, and only a first publish takes the
    // room's defaults.
    const AudioCaptureOptions wanted =
        options.value_or(microphone ? microphone->options() : _room.options().defaultAudioCaptureOptions);
    if (microphone && !sameProcessing(microphone->options(), wanted)) {
        // The processing of an engine source is fixed when it is made: publish a new one.
        input.reset();
        // This also clears the room's microphone, which the reference above sees, so the code goes
        // on into the branch that publishes a new one.
        co_await unpublishWhere([](const TrackPublication& p) { return p.source == TrackSource::microphone; });
        if (!self) {
            co_return;
        }
    }

    if (!microphone) {
        // The device opens first: a microphone that fails publishes nothing. Its samples go
        // to the sender from the device's thread; nothing is sent until the track is published.
        auto sender = std::make_shared<MicrophoneSender>(client);
        // The opened device stays in a local until the publish has succeeded. Each early exit
        // therefore closes it again.
        auto opened = _room.audio().openInput(wanted.deviceId, MicrophoneSender::sink(sender));

        proto::FfiRequest sourceRequest;
        auto* newSource = sourceRequest.mutable_new_audio_source();
        newSource->set_type(proto::AUDIO_SOURCE_NATIVE);
        newSource->set_sample_rate(kVoiceSampleRate);
        newSource->set_num_channels(1);
        // No queue in the source: the device's own clock paces what is sent. A queue is played
        // out on the engine's clock instead, and runs dry, with a gap in what the others hear,
        // whenever the device's samples come a little late.
        newSource->set_queue_size_ms(0);
        // Processing runs on our side, where the played sound is known (see
        // EngineAudioProcessing); the source itself only when that cannot be had.
        auto processing = EngineAudioProcessing::create(client, wanted);
        // Each effect runs in one place only. With echo cancellation wanted, the source gets false
        // when our own processing was created and true when it was not; applying it twice would
        // treat the sound a second time.
        newSource->mutable_options()->set_echo_cancellation(!processing && wanted.echoCancellation);
        newSource->mutable_options()->set_noise_suppression(!processing && wanted.noiseSuppression);
        newSource->mutable_options()->set_auto_gain_control(!processing && wanted.autoGainControl);
        Handle source(client.request(sourceRequest).new_audio_source().source().handle().id());

        proto::FfiRequest trackRequest;
        trackRequest.mutable_create_audio_track()->set_name("microphone");
        trackRequest.mutable_create_audio_track()->set_source_handle(source.id());
        Handle track(client.request(trackRequest).create_audio_track().track().handle().id());
        auto created = std::make_shared<EngineMicrophoneTrack>(client, std::move(sender), std::move(source),
                                                               std::move(track), wanted, processing);

        const AudioPublishOptions& publish = _room.options().defaultAudioPublishOptions;
        // Held across the wait below. The room's microphone is still null until the answer is in,
        // so without the gate a second call would publish a second track.
        const PublishGate::Pass pass = _room.microphoneGate().close(self.data());
        const std::uint64_t id = client.nextAsyncId();
        proto::FfiRequest publishRequest;
        auto* p = publishRequest.mutable_publish_track();
        p->set_local_participant_handle(_room.localHandle());
        p->set_track_handle(created->trackHandle());
        p->set_request_async_id(id);
        p->mutable_options()->set_source(proto::SOURCE_MICROPHONE);
        p->mutable_options()->set_dtx(publish.dtx);
        p->mutable_options()->set_red(publish.red);
        p->mutable_options()->mutable_audio_encoding()->set_max_bitrate(std::uint64_t(publish.audioBitrate));
        // The completion is registered before the request goes out, so a quick answer already has
        // someone waiting for it.
        auto completion = client.completion(id, &_room);
        client.request(publishRequest);
        const proto::FfiEvent event = co_await std::move(completion);
        // An event without an answer in it lands here too, not just one that carries an error.
        if (!event.publish_track().has_publication()) {
            if (self) {
                created->release();
            }
            throw VoiceRoomError(QStringLiteral("The microphone could not be published: ") +
                                 withoutSecrets(text(event.publish_track().error())));
        }
        // Taken over before the check that follows, so that leaving early gives the publication
        // back to the engine.
        Handle publication(event.publish_track().publication().handle().id());
        // The guard comes first: the room may be gone, and then it must not be asked for its
        // state.
        if (!self || _room.connectionState() == RoomConnectionState::disconnected) {
            created->release();
            co_return;
        }
        // The room learns of the track only now that the publish has succeeded. Sending starts
        // last, when the microphone, the echo reference, the input and the publication are all in
        // place.
        created->setSid(text(event.publish_track().publication().info().sid()));
        microphone = created;
        _room.setEchoReference(processing);
        input = std::move(opened);
        _room.localPublications().push_back(LocalPublication{
            std::move(publication), {created->sid(), TrackKind::audio, TrackSource::microphone, false, created}});
        microphone->setSending(true);
        _room.notify();
        co_return;
    }

    // The track exists and its processing fits. The device is opened again if it was closed by
    // muting or if another one is wanted; with the same device still open, only the unmute
    // remains.
    if (!input || microphone->options().deviceId != wanted.deviceId) {
        input.reset();
        openMicrophoneInput(wanted.deviceId);
        // Recorded only after the device has opened. If opening throws, the input is empty and the
        // next call tries again.
        microphone->setDeviceId(wanted.deviceId);
    }
    microphone->setSending(true);
    setMute(false);
    _room.notify();
}

// The room's microphone must be set, because the samples go to its sink. The first publish cannot
// use this method, as it opens the device before there is a track.
void EngineLocal::openMicrophoneInput(const std::optional<QString>& deviceId)
{
    _room.microphoneInput() = _room.audio().openInput(deviceId, _room.microphone()->sampleSink());
}

// Unpublishes the matching tracks one after the other, waiting for the engine's answer to each. An
// error stops the loop, so tracks later in the list stay published.
QCoro::Task<> EngineLocal::unpublishWhere(std::function<bool(const TrackPublication&)> which)
{
    EngineClient& client = _room.client();
    QPointer<EngineRoom> self = _room.guard();
    // The ids are collected first because the list changes during the waits: entries are removed
    // below and by the engine's own events. An iterator into it would not survive that.
    QStringList sids;
    for (const LocalPublication& local : _room.localPublications()) {
        if (which(local.publication)) {
            sids.append(local.publication.sid);
        }
    }
    for (const QString& sid : sids) {
        const std::uint64_t id = client.nextAsyncId();
        proto::FfiRequest request;
        auto* u = request.mutable_unpublish_track();
        u->set_local_participant_handle(_room.localHandle());
        u->set_track_sid(sid.toStdString());
        u->set_stop_on_unpublish(true);
        u->set_request_async_id(id);
        auto completion = client.completion(id, &_room);
        client.request(request);
        const proto::FfiEvent event = co_await std::move(completion);
        // An empty local handle means that the call was released during the wait. The publications
        // went with it, so nothing is left to remove.
        if (!self || !_room.localHandle()) {
            co_return;
        }
        // Removed before the error is looked at, so the track is released on our side in both
        // cases. If an event has already removed this id, nothing happens.
        _room.removeLocalPublication(sid);
        if (event.unpublish_track().has_error()) {
            throw VoiceRoomError(QStringLiteral("Could not stop a track: ") +
                                 withoutSecrets(text(event.unpublish_track().error())));
        }
    }
    _room.notify();
}

// A share can consist of a picture and its sound, so both sources are matched. Without a share,
// nothing is sent to the engine.
QCoro::Task<> EngineLocal::disableScreenShare()
{
    _room.requireConnected();
    co_await unpublishWhere([](const TrackPublication& p) {
        return p.source == TrackSource::screenShare || p.source == TrackSource::screenShareAudio;
    });
}

// Makes the engine's source and track and the grabber that supplies the pictures. Nothing is
// published yet: the result has to be passed to publishVideoTrack.
QCoro::Task<std::shared_ptr<LocalVideoTrack>> EngineLocal::createScreenShareTrack(ScreenShareCaptureOptions options)
{
    _room.requireConnected();
    QScreen* screen = screenForSource(options.sourceId);
    if (!screen) {
        throw VoiceRoomError(QStringLiteral("There is no screen to share."));
    }
    const quintptr window = windowForSource(options.sourceId).value_or(0);
    // Screen sizes are in logical units and the frames are in real pixels: 1920x1080 at a ratio of
    // 1.5 is 2880x1620.
    QSize shown = screen->size() * screen->devicePixelRatio();
    if (window) {
        // One picture is taken just to learn the window's size. An empty one means there is
        // nothing left to capture.
        shown = screen->grabWindow(WId(window)).size();
        if (shown.isEmpty()) {
            throw VoiceRoomError(QStringLiteral("That window can no longer be shared."));
        }
    }
    EngineClient& client = _room.client();
    // The source is given the size worked out from the same limits that the grabber receives
    // below, so the two agree.
    const QSize size = ScreenGrabber::frameSize(shown, QSize(options.params.width, options.params.height));
    proto::FfiRequest sourceRequest;
    auto* newSource = sourceRequest.mutable_new_video_source();
    newSource->set_type(proto::VIDEO_SOURCE_NATIVE);
    newSource->mutable_resolution()->set_width(std::uint32_t(size.width()));
    newSource->mutable_resolution()->set_height(std::uint32_t(size.height()));
    newSource->set_is_screencast(true);
    Handle source(client.request(sourceRequest).new_video_source().source().handle().id());

    proto::FfiRequest trackRequest;
    trackRequest.mutable_create_video_track()->set_name("screen_share");
    trackRequest.mutable_create_video_track()->set_source_handle(source.id());
    Handle track(client.request(trackRequest).create_video_track().track().handle().id());
    // A rate of 0 or less means that none was asked for, and 30 frames per second is used.
    auto* grabber = new ScreenGrabber(screen, QSize(options.params.width, options.params.height),
                                      options.maxFrameRate > 0 ? options.maxFrameRate : 30.0, window);
    co_return std::make_shared<EngineScreenShareTrack>(client, std::move(source), std::move(track), grabber);
}

// Accepts only a track made by createScreenShareTrack. The source is set to screen share whatever
// the options say.
QCoro::Task<TrackPublication> EngineLocal::publishVideoTrack(std::shared_ptr<LocalVideoTrack> track,
                                                             VideoPublishOptions options)
{
    _room.requireConnected();
    auto screen = std::dynamic_pointer_cast<EngineScreenShareTrack>(track);
    if (!screen || screen->trackHandle() == 0) {
        throw VoiceRoomError(QStringLiteral("This track cannot be published."));
    }
    EngineClient& client = _room.client();
    QPointer<EngineRoom> self = _room.guard();
    const std::uint64_t id = client.nextAsyncId();
    proto::FfiRequest request;
    auto* p = request.mutable_publish_track();
    p->set_local_participant_handle(_room.localHandle());
    p->set_track_handle(screen->trackHandle());
    p->set_request_async_id(id);
    auto* o = p->mutable_options();
    o->set_source(proto::SOURCE_SCREENSHARE);
    o->set_video_codec(codecOf(options.videoCodec));
    o->set_simulcast(options.simulcast);
    o->set_degradation_preference(degradationOf(options.degradationPreference));
    // Without an encoding both limits stay unset, and the choice is left to the engine.
    if (options.videoEncoding) {
        o->mutable_video_encoding()->set_max_bitrate(std::uint64_t(options.videoEncoding->maxBitrate));
        o->mutable_video_encoding()->set_max_framerate(options.videoEncoding->maxFramerate);
    }
    auto completion = client.completion(id, &_room);
    client.request(request);
    const proto::FfiEvent event = co_await std::move(completion);
    if (!event.publish_track().has_publication()) {
        throw VoiceRoomError(QStringLiteral("The screen share could not be published: ") +
                             withoutSecrets(text(event.publish_track().error())));
    }
    // Owned from here on, so the throw below gives it back.
    Handle publication(event.publish_track().publication().handle().id());
    // The microphone returns quietly in this case, but here the caller expects a publication, so
    // the end of the call has to be an error.
    if (!self || _room.connectionState() == RoomConnectionState::disconnected) {
        throw VoiceRoomError(QStringLiteral("The call ended before the screen share started."));
    }
    screen->setSid(text(event.publish_track().publication().info().sid()));
    // The list and the caller each get a copy. Later mute changes reach only the one in the list.
    TrackPublication published{screen->sid(), TrackKind::video, TrackSource::screenShare, false, screen};
    _room.localPublications().push_back(LocalPublication{std::move(publication), published});
    _room.notify();
    co_return published;
}

} // namespace ostrim::voice::engine
