#include "core/voice_room/engine_room.h"

#include <QDebug>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>
#include <vector>

#include <qcoro/qcorosignal.h>

#include "core/voice_room/engine_tracks.h"

namespace ostrim::voice {

using namespace engine;

namespace {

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

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

bool sameProcessing(const AudioCaptureOptions& a, const AudioCaptureOptions& b)
{
    return a.noiseSuppression == b.noiseSuppression && a.echoCancellation == b.echoCancellation &&
           a.autoGainControl == b.autoGainControl && a.highPassFilter == b.highPassFilter;
}

EngineClient& requireEngine()
{
    QString why;
    EngineClient* client = EngineClient::instance(&why);
    if (!client) {
        throw VoiceRoomError(QStringLiteral("Voice is unavailable: ") + why);
    }
    return *client;
}

class EngineRoom;

// Lets a microphone call that comes while the microphone is being published wait for it,
// so two quick calls never publish two microphones or undo each other out of order.
class PublishGate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

class EngineLocal : public LocalParticipant {
public:
    explicit EngineLocal(EngineRoom& room) : _room(room) {}

    QString identity() const override;
    QList<TrackPublication> audioTrackPublications() const override;
    std::optional<TrackPublication> screenSharePublication() const override;
    QCoro::Task<> setMicrophoneEnabled(bool enabled, std::optional<AudioCaptureOptions> options) override;
    QCoro::Task<> disableScreenShare() override;
    QCoro::Task<std::shared_ptr<LocalVideoTrack>> createScreenShareTrack(ScreenShareCaptureOptions options) override;
    QCoro::Task<TrackPublication> publishVideoTrack(std::shared_ptr<LocalVideoTrack> track,
                                                    VideoPublishOptions options) override;

private:
    QCoro::Task<> unpublishWhere(std::function<bool(const TrackPublication&)> which);
    void openMicrophoneInput(const std::optional<QString>& deviceId);

    EngineRoom& _room;
};

struct RemotePublication {
    Handle handle;
    TrackPublication publication;
};

struct Remote {
    Handle handle;
    QString identity;
    QString name;
    std::vector<RemotePublication> publications;
};

struct LocalPublication {
    Handle handle;
    TrackPublication publication;
};

class EngineRoom : public VoiceRoom {
public:
    EngineRoom(RoomOptions options, std::shared_ptr<AudioBackend> audio)
        : _options(std::move(options)), _audio(std::move(audio)), _mixer(std::make_shared<AudioMixer>()), _local(*this)
    {
    }
    ~EngineRoom() override { dispose(); }

    RoomConnectionState connectionState() const override { return _state; }
    QCoro::Task<> connect(QString url, QString token) override;
    QCoro::Task<> disconnect() override;
    void dispose() override;
    LocalParticipant* localParticipant() override { return _roomHandle ? &_local : nullptr; }
    QList<RemoteParticipant> remoteParticipants() const override;
    QStringList activeSpeakers() const override { return _speakers; }
    QCoro::Task<> selectAudioOutput(MediaDeviceInfo device) override;

    // for EngineLocal
    EngineClient& client() { return *_client; }
    void requireConnected() const
    {
        if (!_roomHandle || !_client) {
            throw VoiceRoomError(QStringLiteral("Not connected to voice."));
        }
    }
    std::uint64_t localHandle() const { return _localHandle.id(); }
    const QString& localIdentity() const { return _localIdentity; }
    const RoomOptions& options() const { return _options; }
    AudioBackend& audio() { return *_audio; }
    std::vector<LocalPublication>& localPublications() { return _localPublications; }
    std::shared_ptr<EngineMicrophoneTrack>& microphone() { return _microphone; }
    std::unique_ptr<AudioDevice>& microphoneInput() { return _microphoneInput; }
    std::shared_ptr<PublishGate>& microphoneGate() { return _microphoneGate; }
    void notify() { Q_EMIT changed(); }
    // What is played goes to the microphone's echo canceller (none: nowhere).
    void setEchoReference(std::shared_ptr<EngineAudioProcessing> processing)
    {
        if (!processing) {
            _mixer->setRenderTap({});
            return;
        }
        _mixer->setRenderTap([processing](const std::int16_t* samples, int count) {
            processing->processRender(samples, count);
        });
    }
    QPointer<EngineRoom> guard() { return this; }
    // A local publication has gone (ours or the engine's doing): its track stops.
    void removeLocalPublication(const QString& sid);

private:
    void setState(RoomConnectionState state)
    {
        if (_state != state) {
            _state = state;
            Q_EMIT changed();
        }
    }
    void onRoomEvent(const proto::RoomEvent& event);
    void addRemote(const proto::OwnedParticipant& participant);
    Remote* remoteByIdentity(const std::string& identity);
    void subscribed(const proto::TrackSubscribed& event);
    void setMuted(const std::string& identity, const std::string& sid, bool muted);
    void openOutput();
    // Everything of the call given back; the room reads disconnected afterwards.
    void releaseCall();

    RoomOptions _options;
    std::shared_ptr<AudioBackend> _audio;
    std::shared_ptr<AudioMixer> _mixer;
    EngineLocal _local;
    EngineClient* _client = nullptr;
    RoomConnectionState _state = RoomConnectionState::disconnected;
    Handle _roomHandle;
    Handle _localHandle;
    QString _localIdentity;
    std::vector<Remote> _remotes;
    std::vector<LocalPublication> _localPublications;
    std::shared_ptr<EngineMicrophoneTrack> _microphone;
    std::unique_ptr<AudioDevice> _microphoneInput;
    std::shared_ptr<PublishGate> _microphoneGate; // set while the microphone is being published
    std::unique_ptr<AudioDevice> _output;
    std::optional<QString> _outputDevice;
    QStringList _speakers;
    QMetaObject::Connection _events;
    bool _disposed = false;
};

QCoro::Task<> EngineRoom::connect(QString url, QString token)
{
    if (_disposed) {
        throw VoiceRoomError(QStringLiteral("This call has ended."));
    }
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

    auto completion = _client->completion(id, this);
    try {
        _client->request(request);
    } catch (const VoiceRoomError&) {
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
        Handle roomHandle(result.result().room().handle().id());
        Handle localHandle(result.result().local_participant().handle().id());
        for (const auto& p : result.result().participants()) {
            addRemote(p.participant());
            Remote& remote = _remotes.back();
            for (const auto& publication : p.publications()) {
                RemotePublication pub{Handle(publication.handle().id()),
                                      {text(publication.info().sid()),
                                       publication.info().kind() == proto::KIND_VIDEO ? TrackKind::video
                                                                                      : TrackKind::audio,
                                       sourceOf(publication.info().source()), publication.info().muted(), nullptr}};
                remote.publications.push_back(std::move(pub));
            }
        }
        _roomHandle = std::move(roomHandle);
        _localHandle = std::move(localHandle);
        _localIdentity = text(result.result().local_participant().info().identity());
        _events = QObject::connect(_client, &EngineClient::roomEvent, this,
                                   [this](const proto::RoomEvent& e) { onRoomEvent(e); });
        proto::FfiRequest ready;
        ready.mutable_ready_for_room_event()->set_room_handle(_roomHandle.id());
        _client->request(ready);
        openOutput();
        setState(RoomConnectionState::connected);
        co_return;
    }
    if (_disposed) {
        co_return;
    }
    setState(RoomConnectionState::disconnected);
    const QString why = result.has_error() ? withoutSecrets(text(result.error())) : QStringLiteral("no answer");
    throw VoiceRoomError(QStringLiteral("Could not connect to voice: ") + why);
}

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

void EngineRoom::dispose()
{
    if (_disposed) {
        return;
    }
    _disposed = true;
    // The room's own handle goes last: leaving it makes the engine let go of the remote
    // tracks it handed out, and ours must be given back while they are still known.
    Handle room = std::move(_roomHandle);
    releaseCall();
    if (_client) {
        _client->dropOwner(this);
    }
    if (room && _client) {
        // Leave without waiting; the engine finishes the goodbye on its own.
        const std::uint64_t id = _client->nextAsyncId();
        proto::FfiRequest request;
        request.mutable_disconnect()->set_room_handle(room.id());
        request.mutable_disconnect()->set_request_async_id(id);
        request.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
        _client->onCompletion(id, [](const proto::FfiEvent&) {});
        try {
            _client->request(request);
        } catch (const VoiceRoomError&) {
        }
    }
}

void EngineRoom::releaseCall()
{
    QObject::disconnect(_events);
    _microphoneInput.reset();
    _output.reset();
    setEchoReference(nullptr);
    if (_microphone) {
        _microphone->release();
        _microphone.reset();
    }
    for (LocalPublication& local : _localPublications) {
        if (auto screen = std::dynamic_pointer_cast<EngineScreenShareTrack>(local.publication.track)) {
            screen->release();
        }
    }
    _localPublications.clear();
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
    _localHandle.reset();
    _roomHandle.reset();
    _state = RoomConnectionState::disconnected;
    if (!_disposed) {
        Q_EMIT changed();
    }
}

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
            if (_microphone == mic) {
                _microphone.reset();
                _microphoneInput.reset();
                setEchoReference(nullptr);
            }
        }
        _localPublications.erase(it);
        return;
    }
}

void EngineRoom::openOutput()
{
    try {
        _output = _audio->openOutput(_outputDevice, _mixer.get());
    } catch (const VoiceRoomError& error) {
        // Others still hear us; the speaker can be chosen again later.
        qWarning().noquote() << "[Voice] no audio output:" << error.message();
    }
}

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
    _outputDevice = id;
    co_return;
}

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

void EngineRoom::subscribed(const proto::TrackSubscribed& event)
{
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
            qWarning().noquote() << "[Voice] cannot receive a track:" << error.message();
        }
        return;
    }
}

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

void EngineRoom::onRoomEvent(const proto::RoomEvent& event)
{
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
        _speakers.removeAll(identity);
        break;
    }
    case proto::RoomEvent::kTrackPublished: {
        const auto& published = event.track_published();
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
        removeLocalPublication(text(event.local_track_unpublished().publication_sid()));
        break;
    case proto::RoomEvent::kActiveSpeakersChanged: {
        QStringList speakers;
        for (const auto& identity : event.active_speakers_changed().participant_identities()) {
            speakers.append(text(identity));
        }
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
        break;
    case proto::RoomEvent::kDisconnected:
    case proto::RoomEvent::kEos:
        releaseCall();
        return;
    default:
        break;
    }
    Q_EMIT changed();
}

QString EngineLocal::identity() const
{
    return _room.localIdentity();
}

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

QCoro::Task<> EngineLocal::setMicrophoneEnabled(bool enabled, std::optional<AudioCaptureOptions> options)
{
    _room.requireConnected();
    EngineClient& client = _room.client();
    auto& microphone = _room.microphone();
    auto& input = _room.microphoneInput();
    QPointer<EngineRoom> self = _room.guard();
    while (auto gate = _room.microphoneGate()) {
        co_await qCoro(gate.get(), &PublishGate::opened);
        if (!self) {
            co_return;
        }
        _room.requireConnected();
    }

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
        input.reset();
        if (microphone) {
            microphone->setSending(false);
            setMute(true);
            _room.notify();
        }
        co_return;
    }

    const AudioCaptureOptions wanted =
        options.value_or(microphone ? microphone->options() : _room.options().defaultAudioCaptureOptions);
    if (microphone && !sameProcessing(microphone->options(), wanted)) {
        // The processing of an engine source is fixed when it is made: publish a new one.
        input.reset();
        co_await unpublishWhere([](const TrackPublication& p) { return p.source == TrackSource::microphone; });
        if (!self) {
            co_return;
        }
    }

    if (!microphone) {
        // The device opens first: a microphone that fails publishes nothing.
        auto link = std::make_shared<std::weak_ptr<EngineMicrophoneTrack>>();
        auto opened = _room.audio().openInput(wanted.deviceId, [link](const std::int16_t* samples, int count) {
            if (auto track = link->lock()) {
                track->push(samples, count);
            }
        });

        proto::FfiRequest sourceRequest;
        auto* newSource = sourceRequest.mutable_new_audio_source();
        newSource->set_type(proto::AUDIO_SOURCE_NATIVE);
        newSource->set_sample_rate(kVoiceSampleRate);
        newSource->set_num_channels(1);
        newSource->set_queue_size_ms(100);
        // Processing runs on our side, where the played sound is known (see
        // EngineAudioProcessing); the source itself only when that cannot be had.
        auto processing = EngineAudioProcessing::create(client, wanted);
        newSource->mutable_options()->set_echo_cancellation(!processing && wanted.echoCancellation);
        newSource->mutable_options()->set_noise_suppression(!processing && wanted.noiseSuppression);
        newSource->mutable_options()->set_auto_gain_control(!processing && wanted.autoGainControl);
        Handle source(client.request(sourceRequest).new_audio_source().source().handle().id());

        proto::FfiRequest trackRequest;
        trackRequest.mutable_create_audio_track()->set_name("microphone");
        trackRequest.mutable_create_audio_track()->set_source_handle(source.id());
        Handle track(client.request(trackRequest).create_audio_track().track().handle().id());
        auto created =
            std::make_shared<EngineMicrophoneTrack>(client, std::move(source), std::move(track), wanted, processing);

        const AudioPublishOptions& publish = _room.options().defaultAudioPublishOptions;
        auto gate = std::make_shared<PublishGate>();
        _room.microphoneGate() = gate;
        // However this ends, the callers waiting behind it go on.
        const auto openGate = qScopeGuard([gate, self] {
            if (self && self->microphoneGate() == gate) {
                self->microphoneGate().reset();
            }
            QMetaObject::invokeMethod(gate.get(), [gate] { Q_EMIT gate->opened(); }, Qt::QueuedConnection);
        });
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
        auto completion = client.completion(id, &_room);
        client.request(publishRequest);
        const proto::FfiEvent event = co_await std::move(completion);
        if (!event.publish_track().has_publication()) {
            if (self) {
                created->release();
            }
            throw VoiceRoomError(QStringLiteral("The microphone could not be published: ") +
                                 withoutSecrets(text(event.publish_track().error())));
        }
        Handle publication(event.publish_track().publication().handle().id());
        if (!self || _room.connectionState() == RoomConnectionState::disconnected) {
            created->release();
            co_return;
        }
        created->setSid(text(event.publish_track().publication().info().sid()));
        *link = created;
        microphone = created;
        _room.setEchoReference(processing);
        input = std::move(opened);
        _room.localPublications().push_back(LocalPublication{
            std::move(publication), {created->sid(), TrackKind::audio, TrackSource::microphone, false, created}});
        microphone->setSending(true);
        _room.notify();
        co_return;
    }

    if (!input || microphone->options().deviceId != wanted.deviceId) {
        input.reset();
        openMicrophoneInput(wanted.deviceId);
        microphone->setDeviceId(wanted.deviceId);
    }
    microphone->setSending(true);
    setMute(false);
    _room.notify();
}

void EngineLocal::openMicrophoneInput(const std::optional<QString>& deviceId)
{
    std::weak_ptr<EngineMicrophoneTrack> link = _room.microphone();
    _room.microphoneInput() = _room.audio().openInput(deviceId, [link](const std::int16_t* samples, int count) {
        if (auto track = link.lock()) {
            track->push(samples, count);
        }
    });
}

QCoro::Task<> EngineLocal::unpublishWhere(std::function<bool(const TrackPublication&)> which)
{
    EngineClient& client = _room.client();
    QPointer<EngineRoom> self = _room.guard();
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
        if (!self || !_room.localHandle()) {
            co_return;
        }
        _room.removeLocalPublication(sid);
        if (event.unpublish_track().has_error()) {
            throw VoiceRoomError(QStringLiteral("Could not stop a track: ") +
                                 withoutSecrets(text(event.unpublish_track().error())));
        }
    }
    _room.notify();
}

QCoro::Task<> EngineLocal::disableScreenShare()
{
    _room.requireConnected();
    co_await unpublishWhere([](const TrackPublication& p) {
        return p.source == TrackSource::screenShare || p.source == TrackSource::screenShareAudio;
    });
}

QCoro::Task<std::shared_ptr<LocalVideoTrack>> EngineLocal::createScreenShareTrack(ScreenShareCaptureOptions options)
{
    _room.requireConnected();
    QScreen* screen = screenForSource(options.sourceId);
    if (!screen) {
        throw VoiceRoomError(QStringLiteral("There is no screen to share."));
    }
    const quintptr window = windowForSource(options.sourceId).value_or(0);
    QSize shown = screen->size() * screen->devicePixelRatio();
    if (window) {
        shown = screen->grabWindow(WId(window)).size();
        if (shown.isEmpty()) {
            throw VoiceRoomError(QStringLiteral("That window can no longer be shared."));
        }
    }
    EngineClient& client = _room.client();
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
    auto* grabber = new ScreenGrabber(screen, QSize(options.params.width, options.params.height),
                                      options.maxFrameRate > 0 ? options.maxFrameRate : 30.0, window);
    co_return std::make_shared<EngineScreenShareTrack>(client, std::move(source), std::move(track), grabber);
}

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
    Handle publication(event.publish_track().publication().handle().id());
    if (!self || _room.connectionState() == RoomConnectionState::disconnected) {
        throw VoiceRoomError(QStringLiteral("The call ended before the screen share started."));
    }
    screen->setSid(text(event.publish_track().publication().info().sid()));
    TrackPublication published{screen->sid(), TrackKind::video, TrackSource::screenShare, false, screen};
    _room.localPublications().push_back(LocalPublication{std::move(publication), published});
    _room.notify();
    co_return published;
}

} // namespace

std::unique_ptr<VoiceRoom> createEngineVoiceRoom(const RoomOptions& options, std::shared_ptr<AudioBackend> audio)
{
    return std::make_unique<EngineRoom>(options, std::move(audio));
}

QString engineLoadProblem()
{
    QString why;
    if (EngineClient::instance(&why)) {
        return {};
    }
    return QStringLiteral("Voice is unavailable: ") + why;
}

int liveEngineHandles()
{
    return Handle::liveCount();
}

} // namespace ostrim::voice

#include "engine_room.moc"
