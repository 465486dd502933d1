#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"
#include "core/voice_room/engine_room.h"
#include "core/voice_room/media_stack.h"
#include "core/voice_room/voice_room.h"
#include "features/voice/command_turns.h"
#include "features/voice/screen_share_quality.h"
#include "features/voice/voice_session.h"

namespace ostrim {

// The capture layer refused to share the screen (a permission it was not given).
class ScreenSharePermissionException : public std::runtime_error {
public:
    ScreenSharePermissionException() : std::runtime_error("ScreenSharePermissionException") {}
};

// Why a join failed, in words that may be shown: never the room token or the address's query.
class VoiceJoinError : public std::runtime_error {
public:
    explicit VoiceJoinError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Owns the one call of the application: its room, the session record and the commands on
// the live call. Commands run one at a time, in the order they were asked, and each one
// checks after every wait that the call it began on is still the one held. A join or a
// disconnect supersedes a join still running, which then gives back its own room. While a
// call is held the session feeds the own level and the speaker set, and plays every remote
// track at its user's gain (deafened or locally muted: 0, else the user's volume), also the
// tracks that arrive later. Signing out ends the call at once and tells the backend before
// the session ends; any other change of the signed-in user (an expiry, when nothing can be
// sent any more) ends it here only.
class VoiceSessionNotifier : public state::StateHolder<VoiceSession> {
    Q_OBJECT
public:
    enum class JoinOutcome { joined, superseded };

    explicit VoiceSessionNotifier(std::chrono::milliseconds levelInterval = std::chrono::milliseconds(100));
    ~VoiceSessionNotifier() override;

    // Leaves any other call (no sound), asks for a room token, tells the backend, connects a
    // room, turns the microphone on and selects the stored speaker; then the session holds
    // the call. A failure throws (ApiFailure, VoiceJoinError) and leaves no room and no
    // announced presence behind. Superseded: nothing is held and nothing is thrown.
    // `serverName` names the channel's server to a member who is put out of it.
    QCoro::Task<JoinOutcome> join(QString channelId, QString channelName, QString serverName = {});
    // Takes a connected room as the call (an older one is given back first).
    void onConnected(QString channelId, QString channelName, std::unique_ptr<voice::VoiceRoom> room);
    QCoro::Task<> disconnect();
    QCoro::Task<> toggleMute();
    QCoro::Task<> toggleDeafen();
    // Starts a share of the source, or stops the running one. Capture refusals throw
    // ScreenSharePermissionException; other failures their own type.
    QCoro::Task<> toggleScreenShare(std::optional<QString> sourceId);
    QCoro::Task<> reapplyScreenShareQuality();
    QCoro::Task<> reapplyAudioProcessing();
    QCoro::Task<> switchAudioInput(QString deviceId);
    QCoro::Task<> switchAudioOutput(QString deviceId);
    void setUserVolume(const QString& userId, double volume);
    void toggleUserLocalMute(const QString& userId);
    // Ends the call here at once without a word to anyone (the session expired, or another
    // user signed in).
    void endCall();

    // The room of the call, or nullptr; valid until the next callChanged().
    voice::VoiceRoom* room() const { return _room.get(); }
    std::optional<QString> screenShareSourceId() const { return _screenShareSourceId; }
    // One level reading, as the timer takes it.
    QCoro::Task<> pollLevel();
    // The level after `previous` for a new reading: a reading above 0.001 is taken as it
    // is; silence fades by a fifth per reading and drops to zero at 0.005 or less.
    static double decayLevel(double previous, std::optional<double> reading);
    // A refusal of the capture layer that names a permission ("permission", "denied",
    // "screencapture" in its text); never a failure of another kind.
    static bool isSharePermissionFailure(const std::exception_ptr& failure);

Q_SIGNALS:
    // The room was taken, given back, or changed (participants, tracks, speakers).
    void callChanged();
    // The call ended without anyone here asking: its connection was lost and could not be
    // had back. `message` tells the user so. Shown once, by whoever claims it first.
    void callLost(const QString& message);
    // Something the user should know about the call that began, said once (a saved
    // microphone that is gone, replaced by the default one).
    void callNotice(const QString& message);

public:
    // True for the first caller after callLost(): that one shows the message.
    bool claimLostNotice() { return std::exchange(_lostNoticePending, false); }

protected:
    void build() override;

private:
    bool _hasRoom() const { return _room != nullptr; }
    void _onRoomChanged();
    // The call's connection is gone for good: the user is told, and the call is left.
    void _callLost();
    void _applyGains();
    void _releaseRoom();
    void _resetCall();
    void _onUserChanged(const std::optional<QString>& userId);
    QCoro::Task<> _leave();
    // Signing out: the call ends at once, and the backend hears of it while it still can.
    QCoro::Task<> _leaveBeforeSignOut();
    // The process ends (quit, the desktop session's end): the call ends at once and the
    // backend is told, waiting for its answer a short while at most.
    void _leaveBeforeExit();
    QCoro::Task<> _publishScreenShare(std::optional<QString> sourceId);
    QCoro::Task<> _reannounceVoiceState();
    QCoro::Task<> _tellInputFallback();
    voice::AudioCaptureOptions _currentCaptureOptions();

    std::unique_ptr<voice::VoiceRoom> _room;
    QMetaObject::Connection _roomConnection;
    std::optional<QString> _screenShareSourceId;
    QString _serverName;
    // The saved microphone was missing at the join: this call uses the default one.
    bool _inputFallback = false;
    std::optional<ScreenShareQuality> _publishedQuality;
    // Moves on whenever a room is taken or given back: a command stamped with it that waited
    // acts on no other call.
    state::Generation _calls;
    // Moves on with every join and disconnect asked for: an older join is superseded.
    state::Generation _joins;
    detail::CommandTurns _turns;
    QTimer _levelTimer;
    // Started when the connection drops: a call that has not come back by then is over.
    QTimer _reconnectBound;
    bool _polling = false;
    std::optional<QString> _userId;
    // The backend was told of a join and not yet of its leave.
    bool _announced = false;
    bool _lostNoticePending = false;

public:
    // How long a quit waits for the backend to hear of the leave.
    static constexpr std::chrono::milliseconds kLeaveOnExitWait{1500};
    // How long a call whose engine gave its session up may try to rejoin. A server that
    // refuses connections is given up in 20-24 s. A path that went down for 40 s must come
    // back: the engine gives up 6-15 s into it, and once it is back may wait half a minute
    // more on its own connection's retry before it rejoins. Longer than that, and someone
    // sits in a call nobody hears for minutes.
    static constexpr std::chrono::seconds kReconnectBound{75};
};

inline const state::Provider<VoiceSessionNotifier> voiceSessionProvider{
    [] { return std::make_unique<VoiceSessionNotifier>(); }};

// Why no call can work in this run ("Voice is unavailable: ..."), or nothing when one can.
// The engine is looked for once, by the first join (which opens the media library); a test
// with scripted rooms sets it empty.
inline const state::StateProvider<QString> voiceEngineProblemProvider{
    [](auto&) { return voice::voiceEngineProblem(); }};

} // namespace ostrim
