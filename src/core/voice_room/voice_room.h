#pragma once

// The voice room client: one call in one media-server room. The interface is pure so the
// voice session and the voice views can be tested against a scripted room; the real one
// (engine_room.h) runs on the voice engine's native library.

#include <memory>
#include <optional>
#include <stdexcept>

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/voice_room/voice_api.h"
#include "core/voice_room/voice_room_options.h"

namespace ostrim::voice {

// Every failure of the room layer. Its text is a sentence for the user.
class VoiceRoomError : public std::runtime_error {
public:
    explicit VoiceRoomError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A device that was asked for by its id is not there (unplugged, or gone since it was chosen).
class DeviceMissingError : public VoiceRoomError {
public:
    using VoiceRoomError::VoiceRoomError;
};

enum class RoomConnectionState { disconnected, connecting, connected, reconnecting };
// Why a call ended that was not ended here: the connection was lost and could not be had
// back, the member was put out of the room, or the same user joined it from another client.
enum class RoomEndReason { none, lost, removed, joinedElsewhere };
enum class TrackKind { audio, video };
enum class TrackSource { unknown, camera, microphone, screenShare, screenShareAudio };

// A media track of the room, local or remote. Lives as long as someone holds it; once its
// publication has gone it stays inert.
class OSTRIM_VOICE_API VoiceTrack : public QObject {
    Q_OBJECT
public:
    virtual QString sid() const = 0;
    virtual TrackKind kind() const = 0;
    virtual TrackSource source() const = 0;
    virtual bool isRemote() const = 0;
};

// The own microphone.
class OSTRIM_VOICE_API LocalAudioTrack : public VoiceTrack {
    Q_OBJECT
public:
    // The level of what is being sent, 0..1; nothing while no sound is sent.
    virtual QCoro::Task<std::optional<double>> senderAudioLevel() = 0;
};

// Someone else's audio. Playback is local: disabling it silences this client only.
class OSTRIM_VOICE_API RemoteAudioTrack : public VoiceTrack {
    Q_OBJECT
public:
    virtual void setPlaybackEnabled(bool enabled) = 0;
    virtual bool isPlaybackEnabled() const = 0;
    // How loud this track plays here, applied to every frame: 0 is silent, 1 as sent, up
    // to 2 (louder is clipped in the mix).
    virtual void setVolume(double volume) = 0;
    virtual double volume() const = 0;
};

// A video track (a shared screen), local or remote: its newest frame for a video view.
class OSTRIM_VOICE_API VideoTrack : public VoiceTrack {
    Q_OBJECT
public:
    virtual QImage latestFrame() const = 0;

Q_SIGNALS:
    void frameReceived();
};

// An own video track made for a screen share.
class OSTRIM_VOICE_API LocalVideoTrack : public VideoTrack {
    Q_OBJECT
public:
    // Ends the capture; the track sends nothing more.
    virtual QCoro::Task<> stop() = 0;
    // Gives the track's engine resources back; the track is inert afterwards.
    virtual void release() = 0;
};

struct TrackPublication {
    QString sid;
    TrackKind kind = TrackKind::audio;
    TrackSource source = TrackSource::unknown;
    bool muted = false;
    std::shared_ptr<VoiceTrack> track; // none until subscribed (remote) or published (local)
};

struct RemoteParticipant {
    QString identity; // the user id
    QString name;
    QList<TrackPublication> audioTrackPublications;
    std::optional<TrackPublication> screenSharePublication;
};

class LocalParticipant {
public:
    virtual ~LocalParticipant() = default;
    virtual QString identity() const = 0;
    virtual QList<TrackPublication> audioTrackPublications() const = 0;
    virtual std::optional<TrackPublication> screenSharePublication() const = 0;

    // The first enable captures and publishes the microphone (with `options`, else the
    // room's default audio capture); later calls turn it on or off. Options given to a
    // live microphone apply at once.
    virtual QCoro::Task<> setMicrophoneEnabled(bool enabled, std::optional<AudioCaptureOptions> options = {}) = 0;
    // Unpublishes the screen-share track (and its audio, if any) and ends its capture.
    virtual QCoro::Task<> disableScreenShare() = 0;
    virtual QCoro::Task<std::shared_ptr<LocalVideoTrack>> createScreenShareTrack(ScreenShareCaptureOptions options) = 0;
    virtual QCoro::Task<TrackPublication> publishVideoTrack(std::shared_ptr<LocalVideoTrack> track,
                                                            VideoPublishOptions options) = 0;
};

class OSTRIM_VOICE_API VoiceRoom : public QObject {
    Q_OBJECT
public:
    virtual RoomConnectionState connectionState() const = 0;

    // Joins the room at `url` (ws or wss) with the room token. Failures raise VoiceRoomError.
    virtual QCoro::Task<> connect(QString url, QString token) = 0;
    virtual QCoro::Task<> disconnect() = 0;
    // Gives every engine resource back (tracks, streams, devices); the room is inert after
    // it. The destructor does the same.
    virtual void dispose() = 0;

    // Null while not connected.
    virtual LocalParticipant* localParticipant() = 0;
    // In the order they joined.
    virtual QList<RemoteParticipant> remoteParticipants() const = 0;
    std::optional<RemoteParticipant> remoteParticipant(const QString& identity) const;
    // Identities of who speaks now, loudest first (the own one included).
    virtual QStringList activeSpeakers() const = 0;
    // The connection itself was given up and is being made anew (reconnecting, and more than
    // a path gone silent for a while).
    virtual bool isRejoining() const { return connectionState() == RoomConnectionState::reconnecting; }
    // Connected, and the path to the server answers, but the audio others send has stopped
    // coming (their path went down, or the server stopped forwarding it).
    virtual bool audioMissing() const { return false; }

    // Where remote audio plays; a device id that matches no output raises VoiceRoomError.
    virtual QCoro::Task<> selectAudioOutput(MediaDeviceInfo device) = 0;
    // Once disconnected: why, when the end did not come from here (none otherwise).
    RoomEndReason endReason() const { return _endReason; }

Q_SIGNALS:
    // Anything about the room changed: connection, participants, publications, mute,
    // speakers.
    void changed();

protected:
    RoomEndReason _endReason = RoomEndReason::none;
};

} // namespace ostrim::voice
