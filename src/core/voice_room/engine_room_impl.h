#pragma once

// The engine room's own types, shared by the room and its local participant.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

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

// Whether the call still carries anything, told from the engine's counts of what its
// connections received. The engine goes on saying "connected" for several seconds of a cut
// (and renders silence meanwhile, so its frames cannot tell). The path is taken for cut once
// nothing at all has come from the media server for a while, connectivity checks included;
// the audio for missing once none has come for a while where it was coming (the path up:
// someone else's went down, or the server's forwarding did).
class MediaFlowWatch {
public:
    // The engine checks each connection every 2.5 s at most, and the server answers.
    static constexpr qint64 kPathQuietLimitMs = 5000;
    // Audio comes at least every 400 ms, even as silence.
    static constexpr qint64 kMediaQuietLimitMs = 2500;

    struct Counts {
        std::uint64_t heard = 0; // everything received, checks and their answers included
        std::uint64_t media = 0; // audio packets received
        bool mediaExpected = false; // someone else's audio is published, unmuted and received
    };

    // New counts at `nowMs`; true when the verdict changed.
    bool sample(const Counts& counts, qint64 nowMs)
    {
        if (!_last || _last->heard != counts.heard) {
            _heardAt = nowMs;
        }
        // Media that has not begun yet (a track just received) is not media that stopped.
        const bool mediaCame = _last && _last->media != counts.media;
        _mediaFlowing = counts.mediaExpected && (_mediaFlowing || mediaCame);
        if (mediaCame || !_mediaFlowing) {
            _mediaAt = nowMs;
        }
        _last = counts;
        const bool pathStalled = nowMs - _heardAt >= kPathQuietLimitMs;
        const bool audioMissing = nowMs - _mediaAt >= kMediaQuietLimitMs;
        const bool changed = pathStalled != _pathStalled || audioMissing != _audioMissing;
        _pathStalled = pathStalled;
        _audioMissing = audioMissing;
        return changed;
    }
    // The connections were made anew: their counts start again, and so does the wait.
    void restart(qint64 nowMs)
    {
        _last.reset();
        _mediaFlowing = false;
        _heardAt = _mediaAt = nowMs;
    }
    bool pathStalled() const { return _pathStalled; }
    bool audioMissing() const { return _audioMissing; }
    void reset()
    {
        _last.reset();
        _mediaFlowing = false;
        _pathStalled = _audioMissing = false;
    }

private:
    std::optional<Counts> _last;
    qint64 _heardAt = 0;
    qint64 _mediaAt = 0;
    bool _mediaFlowing = false;
    bool _pathStalled = false;
    bool _audioMissing = false;
};

class EngineRoom : public VoiceRoom {
public:
    EngineRoom(RoomOptions options, std::shared_ptr<AudioBackend> audio)
        : _options(std::move(options)), _audio(std::move(audio)), _mixer(std::make_shared<AudioMixer>()), _local(*this)
    {
        _flowProbe.setInterval(kFlowProbeMs);
        QObject::connect(&_flowProbe, &QTimer::timeout, this, [this] { probeMediaFlow(); });
        _clock.start();
    }
    ~EngineRoom() override { dispose(); }

    // Connected with nothing arriving reads as reconnecting: what the user hears is a cut.
    RoomConnectionState connectionState() const override
    {
        return _state == RoomConnectionState::connected && _flow.pathStalled() ? RoomConnectionState::reconnecting
                                                                                : _state;
    }
    bool isRejoining() const override { return _state == RoomConnectionState::reconnecting; }
    bool audioMissing() const override
    {
        return connectionState() == RoomConnectionState::connected && _flow.audioMissing();
    }
    QCoro::Task<> connect(QString url, QString token) override;
    QCoro::Task<> disconnect() override;
    void dispose() override;
    LocalParticipant* localParticipant() override { return _roomHandle ? &_local : nullptr; }
    QList<RemoteParticipant> remoteParticipants() const override;
    // Nobody is heard speaking while nothing of theirs arrives.
    QStringList activeSpeakers() const override
    {
        return connectionState() == RoomConnectionState::connected && !_flow.audioMissing() ? _speakers
                                                                                              : QStringList();
    }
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
    QCoro::Task<> probeMediaFlow();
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
    static constexpr int kFlowProbeMs = 500;
    QTimer _flowProbe;
    QElapsedTimer _clock;
    MediaFlowWatch _flow;
    bool _probing = false;
    bool _disposed = false;
};

} // namespace ostrim::voice::engine
