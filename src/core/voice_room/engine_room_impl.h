#pragma once

// The engine room's own types, shared by the room and its local participant.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/voice_room/audio_backend.h"
#include "core/voice_room/audio_mixer.h"
#include "core/voice_room/engine_client.h"
#include "core/voice_room/engine_local_participant.h"
#include "core/voice_room/engine_tracks.h"
#include "core/voice_room/publish_gate.h"
#include "core/voice_room/voice_room.h"

namespace ostrim::voice::engine {

inline QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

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
    PublishGate& microphoneGate() { return _microphoneGate; }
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
    PublishGate _microphoneGate; // closed while the microphone is being published
    std::unique_ptr<AudioDevice> _output;
    std::optional<QString> _outputDevice;
    QStringList _speakers;
    QMetaObject::Connection _events;
    bool _disposed = false;
};

} // namespace ostrim::voice::engine
