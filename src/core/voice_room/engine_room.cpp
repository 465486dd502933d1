/*
 * Runs one voice call: joins through the engine, mirrors the room's participants and tracks from
 * its events, and gives everything back at the end. connect fills the state from the join answer
 * before telling the engine that it is ready, and from then on onRoomEvent keeps that state
 * current. Requests are answered later under an async id, so code after a wait has to check what
 * is still there. However a joined call ends, releaseCall clears the shared state; disconnect
 * leaves the room able to connect again, while dispose is final. A regular probe also watches
 * whether media still arrives.
 */
#include "core/voice_room/engine_room.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/logging/log_categories.h"
#include "core/voice_room/audio_backend.h"
#include "core/voice_room/engine_client.h"
#include "core/voice_room/engine_room_impl.h"
#include "core/voice_room/engine_tracks.h"

namespace ostrim::voice {

namespace engine {

namespace {

// A source the engine adds later becomes unknown instead of failing.
TrackSource sourceOf(proto::TrackSource source)
{
    switch (source) {
    case proto::SOURCE_CAMERA:
        return TrackSource::camera;
    case proto::SOURCE_MICROPHONE:
        return TrackSource::microphone;
    case proto::SOURCE_SCREENSHARE:
        return TrackSource::screenShare;
    case proto::SOURCE_SCREENSHARE_AUDIO:
        return TrackSource::screenShareAudio;
    default:
        return TrackSource::unknown;
    }
}

// What a failed connection means to the user, from the engine's description of it.
QString connectFailureSentence(const QString& why)
{
    // The engine gives only text, so a refusal is recognised by its words. A reason containing
    // "401 Unauthorized" leads to the sentence about the pass; a timeout matches nothing and leads
    // to the one about the connection.
    const QString lower = why.toLower();
    if (lower.contains(QLatin1String("401")) || lower.contains(QLatin1String("403")) ||
        lower.contains(QLatin1String("unauthorized")) || lower.contains(QLatin1String("forbidden"))) {
        return QStringLiteral("the voice server did not accept this call's pass. Try joining again.");
    }
    return QStringLiteral("the voice server could not be reached. Check your connection and try again.");
}

// Turns a missing engine into an exception with the reason, so callers can work with a reference.
EngineClient& requireEngine()
{
    QString why;
    EngineClient* client = EngineClient::instance(&why);
    if (!client) {
        throw VoiceRoomError(QStringLiteral("Voice is unavailable: ") + why);
    }
    return *client;
}

} // namespace

// Joins once at a time. It either ends connected, throws with the state back at disconnected, or
// returns quietly when the room was disposed during the wait.
QCoro::Task<> EngineRoom::connect(QString url, QString token)
{
    if (_disposed) {
        throw VoiceRoomError(QStringLiteral("This call has ended."));
    }
    // While joining there is no room handle yet, so the state has to be tested as well, or a
    // second call could start another join.
    if (_roomHandle || _state == RoomConnectionState::connecting) {
        throw VoiceRoomError(QStringLiteral("Already connected to voice."));
    }
    _client = &requireEngine();
    setState(RoomConnectionState::connecting);

    const std::uint64_t id = _client->nextAsyncId();
    proto::FfiRequest request;
    auto* connect = request.mutable_connect();
    connect->set_url(url.toStdString());
    connect->set_token(token.toStdString());
    connect->set_request_async_id(id);
    auto* options = connect->mutable_options();
    options->set_auto_subscribe(true);
    options->set_adaptive_stream(_options.adaptiveStream);
    options->set_dynacast(_options.dynacast);
    // One connection for each direction: what the media servers we talk to speak.
    options->set_single_peer_connection(false);
    options->set_join_retries(1);

    // Registered before the request is sent, so the answer cannot arrive unawaited.
    auto completion = _client->completion(id, this);
    try {
        _client->request(request);
    } catch (const VoiceRoomError&) {
        // Without this the state would stay at connecting, and each later attempt would be refused
        // as already connected.
        setState(RoomConnectionState::disconnected);
        throw;
    }
    const proto::FfiEvent event = co_await std::move(completion);
    const auto& result = event.connect();
    if (result.has_result()) {
        if (_disposed) {
            // Left while joining: what the engine handed over goes straight back.
            Handle(result.result().room().handle().id());
            Handle(result.result().local_participant().handle().id());
            for (const auto& p : result.result().participants()) {
                Handle(p.participant().handle().id());
                for (const auto& publication : p.publications()) {
                    Handle(publication.handle().id());
                }
            }
            co_return;
        }
        // Put into owners at once, so they are given back if something below throws.
        Handle roomHandle(result.result().room().handle().id());
        Handle localHandle(result.result().local_participant().handle().id());
        for (const auto& p : result.result().participants()) {
            addRemote(p.participant());
            // addRemote appends, so the last entry is this participant. The inner loop does not
            // add to the list of remotes, which keeps the reference valid.
            Remote& remote = _remotes.back();
            for (const auto& publication : p.publications()) {
                // The track stays null until the engine reports the subscription; a publication
                // only says that the track exists.
                RemotePublication pub{Handle(publication.handle().id()),
                                      {text(publication.info().sid()),
                                       publication.info().kind() == proto::KIND_VIDEO ? TrackKind::video
                                                                                      : TrackKind::audio,
                                       sourceOf(publication.info().source()), publication.info().muted(), nullptr}};
                remote.publications.push_back(std::move(pub));
            }
        }
        // onRoomEvent ignores everything while this handle is empty, so it is set only after the
        // participants are in place.
        _roomHandle = std::move(roomHandle);
        _localHandle = std::move(localHandle);
        _localIdentity = text(result.result().local_participant().info().identity());
        // The connection is kept so that releaseCall can cut it.
        _events = QObject::connect(_client, &EngineClient::roomEvent, this,
                                   [this](const proto::RoomEvent& e) { onRoomEvent(e); });
        proto::FfiRequest ready;
        ready.mutable_ready_for_room_event()->set_room_handle(_roomHandle.id());
        // Sent only after the signal is connected and the participants are filled in, so the first
        // events find a listener and the entries they refer to.
        _client->request(ready);
        // Does not stop the join: a call without a working speaker goes on.
        openOutput();
        // The watch counts its time from here, not from the start of the join.
        _flow.restart(_clock.elapsed());
        _flowProbe.start();
        setState(RoomConnectionState::connected);
        co_return;
    }
    // There is no result and nobody left to tell, so neither the state nor an error is reported.
    if (_disposed) {
        co_return;
    }
    setState(RoomConnectionState::disconnected);
    // The engine's own words are for the log; the user is told what happened.
    const QString why = result.has_error() ? withoutSecrets(text(result.error())) : QStringLiteral("no answer");
    qCWarning(lcVoice).noquote() << "[Voice] could not connect:" << why;
    throw VoiceRoomError(connectFailureSentence(why));
}

// Leaves and waits for the engine's answer before clearing up. Without a joined room it does
// nothing, so a second call after the first has finished is harmless. The room can be connected
// again afterwards, unlike after dispose.
QCoro::Task<> EngineRoom::disconnect()
{
    if (!_roomHandle) {
        co_return;
    }
    const std::uint64_t id = _client->nextAsyncId();
    proto::FfiRequest request;
    request.mutable_disconnect()->set_room_handle(_roomHandle.id());
    request.mutable_disconnect()->set_request_async_id(id);
    request.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
    auto completion = _client->completion(id, this);
    // The room may be destroyed during the wait; its members are touched afterwards only if it
    // still exists.
    QPointer<EngineRoom> self(this);
    try {
        _client->request(request);
        co_await std::move(completion);
    } catch (const VoiceRoomError&) {
        // gone either way: what is ours is given back below
    }
    if (self) {
        releaseCall();
    }
}

// Ends the room for good without waiting. Later calls return at once.
void EngineRoom::dispose()
{
    if (_disposed) {
        return;
    }
    // Set first: releaseCall then sends no change signal, and a join still under way sees it and
    // hands its result straight back.
    _disposed = true;
    // The room's own handle goes last: leaving it makes the engine let go of the remote
    // tracks it handed out, and ours must be given back while they are still known.
    Handle room = std::move(_roomHandle);
    releaseCall();
    // The client is null if connect was never reached.
    if (_client) {
        // Comes before the goodbye, whose completion is registered afterwards and without an
        // owner, so it does not depend on this room.
        _client->dropOwner(this);
    }
    if (room && _client) {
        // Leave without waiting; the engine finishes the goodbye on its own.
        const std::uint64_t id = _client->nextAsyncId();
        proto::FfiRequest request;
        request.mutable_disconnect()->set_room_handle(room.id());
        request.mutable_disconnect()->set_request_async_id(id);
        request.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
        // The callback does nothing; it only gives the answer somewhere to go.
        _client->onCompletion(id, [](const proto::FfiEvent&) {});
        // A refused goodbye changes nothing here, as our side has been cleared already. The room
        // handle is dropped when the function ends, after the request has gone out.
        try {
            _client->request(request);
        } catch (const VoiceRoomError&) {
        }
    }
}

// The common end of a call, reached from disconnect, dispose and the engine's closing events. It
// may run twice for one call, so each step also has to work on state that is already empty.
void EngineRoom::releaseCall()
{
    // The events are cut first, so none of them can change the lists while they are being cleared.
    QObject::disconnect(_events);
    _flowProbe.stop();
    _flow.reset();
    // The devices close before the tracks are released, so no samples are still being delivered to
    // or played from tracks that are going away.
    _microphoneInput.reset();
    _output.reset();
    setEchoReference(nullptr);
    if (_microphone) {
        _microphone->release();
        _microphone.reset();
    }
    // Only screen shares need releasing here, since the microphone has been dealt with above.
    for (LocalPublication& local : _localPublications) {
        if (auto screen = std::dynamic_pointer_cast<EngineScreenShareTrack>(local.publication.track)) {
            screen->release();
        }
    }
    _localPublications.clear();
    // Remote tracks are released explicitly before their entries go, because others may still hold
    // a shared pointer to one.
    for (Remote& remote : _remotes) {
        for (RemotePublication& pub : remote.publications) {
            if (auto audio = std::dynamic_pointer_cast<EngineRemoteAudioTrack>(pub.publication.track)) {
                audio->release();
            } else if (auto video = std::dynamic_pointer_cast<EngineRemoteVideoTrack>(pub.publication.track)) {
                video->release();
            }
        }
    }
    _remotes.clear();
    _speakers.clear();
    // unpublishWhere reads an empty local handle as the end of the call.
    _localHandle.reset();
    // Last of the handles, after everything that belongs to the room. When dispose calls, it has
    // already moved this one out, and the reset does nothing.
    _roomHandle.reset();
    _state = RoomConnectionState::disconnected;
    // Listeners are told last, so they find the cleared state and not one in between.
    if (!_disposed) {
        Q_EMIT changed();
    }
}

// Takes one of our tracks off the list and releases it. An unknown id is ignored, which matters
// because both the unpublish answer and the engine's event can ask for the same removal.
void EngineRoom::removeLocalPublication(const QString& sid)
{
    for (auto it = _localPublications.begin(); it != _localPublications.end(); ++it) {
        if (it->publication.sid != sid) {
            continue;
        }
        if (auto screen = std::dynamic_pointer_cast<EngineScreenShareTrack>(it->publication.track)) {
            screen->release();
        }
        if (auto mic = std::dynamic_pointer_cast<EngineMicrophoneTrack>(it->publication.track)) {
            mic->release();
            // Only the current microphone takes the input and the echo reference with it; an older
            // track must not close the device of a newer one.
            if (_microphone == mic) {
                _microphone.reset();
                _microphoneInput.reset();
                setEchoReference(nullptr);
            }
        }
        _localPublications.erase(it);
        // The erase has made the iterator invalid, so the loop ends here.
        return;
    }
}

void EngineRoom::openOutput()
{
    try {
        _output = _audio->openOutput(_outputDevice, _mixer.get());
    } catch (const VoiceRoomError& error) {
        // Others still hear us; the speaker can be chosen again later.
        qCWarning(lcVoice).noquote() << "[Voice] no audio output:" << error.message();
    }
}

namespace {

// Adds up what has arrived on both connections. Connection checks count as heard too, so a path on
// which nobody speaks is not taken for a dead one: 500 bytes, 3 requests and 4 responses add 507.
// Only received audio packets count as media.
void countReceived(const proto::GetSessionStatsCallback::Result& result, MediaFlowWatch::Counts& counts)
{
    for (const auto* side : {&result.publisher_stats(), &result.subscriber_stats()}) {
        for (const proto::RtcStats& stats : *side) {
            if (stats.has_candidate_pair()) {
                const auto& pair = stats.candidate_pair().candidate_pair();
                counts.heard += pair.bytes_received() + pair.requests_received() + pair.responses_received();
            } else if (stats.has_inbound_rtp() && stats.inbound_rtp().stream().kind() == "audio") {
                counts.media += stats.inbound_rtp().received().packets_received();
            }
        }
    }
}

} // namespace

// Asks the engine for statistics and passes them to the flow watch. One probe runs at a time, so a
// slow answer does not let requests pile up.
QCoro::Task<> EngineRoom::probeMediaFlow()
{
    if (_probing || !_roomHandle) {
        co_return;
    }
    const std::uint64_t id = _client->nextAsyncId();
    proto::FfiRequest request;
    request.mutable_get_session_stats()->set_room_handle(_roomHandle.id());
    request.mutable_get_session_stats()->set_request_async_id(id);
    auto completion = _client->completion(id, this);
    try {
        _client->request(request);
    } catch (const VoiceRoomError&) {
        co_return;
    }
    // Set only after the request was accepted. A refused one returns above, and the next probe can
    // still run.
    _probing = true;
    QPointer<EngineRoom> self(this);
    const proto::FfiEvent event = co_await std::move(completion);
    if (!self) {
        co_return;
    }
    // Cleared before the answer is judged, so an empty one does not block later probes.
    _probing = false;
    // No answer (the call closed) or no statistics (connections being made anew): no verdict.
    if (!_roomHandle || !event.has_get_session_stats() || !event.get_session_stats().has_result()) {
        co_return;
    }
    MediaFlowWatch::Counts counts;
    countReceived(event.get_session_stats().result(), counts);
    for (const Remote& remote : _remotes) {
        for (const RemotePublication& pub : remote.publications) {
            // Audio is expected as soon as one remote has an unmuted audio track that we receive.
            // If all are muted, no packets are due and silence means nothing.
            counts.mediaExpected |= pub.publication.kind == TrackKind::audio && !pub.publication.muted && pub.publication.track;
        }
    }
    if (_flow.sample(counts, _clock.elapsed())) {
        // The stalled path is asked about first, since missing audio would only be a consequence
        // of it.
        qCInfo(lcVoice).noquote() << "[Voice] from the voice server:"
                                  << (_flow.pathStalled()    ? "nothing arrives"
                                      : _flow.audioMissing() ? "no audio arrives"
                                                             : "media arrives");
        Q_EMIT changed();
    }
}

// Outside a call the choice is only remembered, and openOutput uses it at the next join. An empty
// device id is stored as no choice.
QCoro::Task<> EngineRoom::selectAudioOutput(MediaDeviceInfo device)
{
    std::optional<QString> id;
    if (!device.deviceId.isEmpty()) {
        id = device.deviceId;
    }
    if (_roomHandle) {
        // Opened before the old one goes, so a device that fails leaves the sound where it was.
        _output = _audio->openOutput(id, _mixer.get());
    }
    // Stored after the device has opened. A failure throws before this line, and the earlier
    // choice stays.
    _outputDevice = id;
    co_return;
}

// Builds a fresh snapshot of copies. Sorting is by kind first, so the sound of a screen share is
// listed with the audio tracks. Only the first screen share is kept, and other video is left out.
QList<RemoteParticipant> EngineRoom::remoteParticipants() const
{
    QList<RemoteParticipant> out;
    for (const Remote& remote : _remotes) {
        RemoteParticipant participant{remote.identity, remote.name, {}, std::nullopt};
        for (const RemotePublication& pub : remote.publications) {
            if (pub.publication.kind == TrackKind::audio) {
                participant.audioTrackPublications.append(pub.publication);
            } else if (pub.publication.source == TrackSource::screenShare && !participant.screenSharePublication) {
                participant.screenSharePublication = pub.publication;
            }
        }
        out.append(participant);
    }
    return out;
}

void EngineRoom::addRemote(const proto::OwnedParticipant& participant)
{
    _remotes.push_back(
        Remote{Handle(participant.handle().id()), text(participant.info().identity()), text(participant.info().name()), {}});
}

// The pointer leads into the list, so it must not be kept after participants are added or removed.
// Null means that the identity is unknown.
Remote* EngineRoom::remoteByIdentity(const std::string& identity)
{
    const QString id = text(identity);
    for (Remote& remote : _remotes) {
        if (remote.identity == id) {
            return &remote;
        }
    }
    return nullptr;
}

// Attaches a received track to the publication already known under its id. Without such a
// publication the track is not used.
void EngineRoom::subscribed(const proto::TrackSubscribed& event)
{
    // Owned before the lookups, so each early return gives the handle back.
    Handle track(event.track().handle().id());
    Remote* remote = remoteByIdentity(event.participant_identity());
    if (!remote) {
        return;
    }
    const QString sid = text(event.track().info().sid());
    for (RemotePublication& pub : remote->publications) {
        if (pub.publication.sid != sid) {
            continue;
        }
        try {
            if (event.track().info().kind() == proto::KIND_AUDIO) {
                auto audio = std::make_shared<EngineRemoteAudioTrack>(*_client, sid, std::move(track), _mixer);
                audio->setSource(pub.publication.source);
                pub.publication.track = audio;
            } else {
                auto video = std::make_shared<EngineRemoteVideoTrack>(*_client, sid, std::move(track));
                video->setSource(pub.publication.source);
                pub.publication.track = video;
            }
        } catch (const VoiceRoomError& error) {
            // The publication stays without a track. The probe therefore does not expect audio
            // from it, and the call goes on.
            qCWarning(lcVoice).noquote() << "[Voice] cannot receive a track:" << error.message();
        }
        return;
    }
}

// Only the flag changes. For our own tracks it records what the engine reports and does not touch
// the device or the sending.
void EngineRoom::setMuted(const std::string& identity, const std::string& sid, bool muted)
{
    const QString trackSid = text(sid);
    if (text(identity) == _localIdentity) {
        for (LocalPublication& local : _localPublications) {
            if (local.publication.sid == trackSid) {
                local.publication.muted = muted;
            }
        }
        return;
    }
    if (Remote* remote = remoteByIdentity(identity)) {
        for (RemotePublication& pub : remote->publications) {
            if (pub.publication.sid == trackSid) {
                pub.publication.muted = muted;
            }
        }
    }
}

// Keeps the mirror of the room current. Most cases leave the switch and share the one change
// signal after it; those that end the call return early, because releaseCall sends its own.
void EngineRoom::onRoomEvent(const proto::RoomEvent& event)
{
    // Events for a different room are ignored, as are those that come when no room is joined.
    if (!_roomHandle || event.room_handle() != _roomHandle.id()) {
        return;
    }
    switch (event.message_case()) {
    case proto::RoomEvent::kParticipantConnected:
        addRemote(event.participant_connected().info());
        break;
    case proto::RoomEvent::kParticipantDisconnected: {
        const QString identity = text(event.participant_disconnected().participant_identity());
        _remotes.erase(std::remove_if(_remotes.begin(), _remotes.end(),
                                      [&](const Remote& r) { return r.identity == identity; }),
                       _remotes.end());
        // The speakers are kept as a separate list of identities, so someone who left has to be
        // taken out there too.
        _speakers.removeAll(identity);
        break;
    }
    case proto::RoomEvent::kTrackPublished: {
        const auto& published = event.track_published();
        // Owned even if the participant turns out to be unknown, so it is not left with the
        // engine.
        Handle handle(published.publication().handle().id());
        if (Remote* remote = remoteByIdentity(published.participant_identity())) {
            const auto& info = published.publication().info();
            remote->publications.push_back(
                RemotePublication{std::move(handle),
                                  {text(info.sid()), info.kind() == proto::KIND_VIDEO ? TrackKind::video : TrackKind::audio,
                                   sourceOf(info.source()), info.muted(), nullptr}});
        }
        break;
    }
    case proto::RoomEvent::kTrackUnpublished: {
        const auto& unpublished = event.track_unpublished();
        if (Remote* remote = remoteByIdentity(unpublished.participant_identity())) {
            const QString sid = text(unpublished.publication_sid());
            auto& pubs = remote->publications;
            pubs.erase(std::remove_if(pubs.begin(), pubs.end(),
                                      [&](const RemotePublication& p) { return p.publication.sid == sid; }),
                       pubs.end());
        }
        break;
    }
    case proto::RoomEvent::kTrackSubscribed:
        subscribed(event.track_subscribed());
        break;
    case proto::RoomEvent::kTrackUnsubscribed: {
        const auto& gone = event.track_unsubscribed();
        if (Remote* remote = remoteByIdentity(gone.participant_identity())) {
            for (RemotePublication& pub : remote->publications) {
                if (pub.publication.sid == text(gone.track_sid())) {
                    // Only the track goes. The publication stays listed and can get a new track
                    // from a later subscription.
                    pub.publication.track.reset();
                }
            }
        }
        break;
    }
    case proto::RoomEvent::kTrackMuted:
        setMuted(event.track_muted().participant_identity(), event.track_muted().track_sid(), true);
        break;
    case proto::RoomEvent::kTrackUnmuted:
        setMuted(event.track_unmuted().participant_identity(), event.track_unmuted().track_sid(), false);
        break;
    case proto::RoomEvent::kLocalTrackUnpublished:
        // Also comes for tracks we unpublished ourselves; whichever removal is second finds
        // nothing.
        removeLocalPublication(text(event.local_track_unpublished().publication_sid()));
        break;
    case proto::RoomEvent::kActiveSpeakersChanged: {
        QStringList speakers;
        for (const auto& identity : event.active_speakers_changed().participant_identities()) {
            speakers.append(text(identity));
        }
        // The event carries the whole list, so it replaces the old one.
        _speakers = speakers;
        break;
    }
    case proto::RoomEvent::kConnectionStateChanged:
        switch (event.connection_state_changed().state()) {
        case proto::CONN_CONNECTED:
            _state = RoomConnectionState::connected;
            break;
        case proto::CONN_RECONNECTING:
            _state = RoomConnectionState::reconnecting;
            break;
        default:
            break; // the end of the call comes as its own event
        }
        break;
    case proto::RoomEvent::kReconnecting:
        _state = RoomConnectionState::reconnecting;
        break;
    case proto::RoomEvent::kReconnected:
        _state = RoomConnectionState::connected;
        // The connections may be new and their counters may start over, so the watch begins again
        // from now.
        _flow.restart(_clock.elapsed());
        break;
    case proto::RoomEvent::kDisconnected:
        switch (event.disconnected().reason()) {
        case proto::CLIENT_INITIATED:
            // We left ourselves, so no reason is recorded.
            break;
        case proto::PARTICIPANT_REMOVED:
            _endReason = RoomEndReason::removed;
            break;
        case proto::DUPLICATE_IDENTITY:
            _endReason = RoomEndReason::joinedElsewhere;
            break;
        default:
            // Anything not named above counts as a lost call.
            _endReason = RoomEndReason::lost;
            break;
        }
        // Runs after the reason is set, because its change signal is what makes listeners look. It
        // also cuts the events, so a later end of stream cannot turn "removed" into "lost".
        releaseCall();
        return;
    case proto::RoomEvent::kEos:
        _endReason = RoomEndReason::lost;
        releaseCall();
        return;
    default:
        break;
    }
    Q_EMIT changed();
}

} // namespace engine

// The room shares the audio backend with whoever else holds it.
std::unique_ptr<VoiceRoom> createEngineVoiceRoom(const RoomOptions& options, std::shared_ptr<AudioBackend> audio)
{
    return std::make_unique<engine::EngineRoom>(options, std::move(audio));
}

// Gives the same sentence that connect would throw, but as text, so it can be asked before a call.
// Empty means that the engine is available.
QString engineLoadProblem()
{
    QString why;
    if (engine::EngineClient::instance(&why)) {
        return {};
    }
    return QStringLiteral("Voice is unavailable: ") + why;
}

// A number that does not come back down after calls have ended means that some handles are still
// held.
int liveEngineHandles()
{
    return engine::Handle::liveCount();
}

} // namespace ostrim::voice
