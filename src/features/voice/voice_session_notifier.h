#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"
#include "core/voice_room/engine_room.h"
#include "core/voice_room/media_stack.h"
#include "core/voice_room/voice_room.h"
#include "features/voice/call_audio.h"
#include "features/voice/call_connection.h"
#include "features/voice/call_level.h"
#include "features/voice/call_screen_share.h"
#include "features/voice/command_turns.h"
#include "features/voice/held_call.h"
#include "features/voice/voice_announcer.h"
#include "features/voice/voice_session.h"

namespace ostrim {

// Why a join failed, in words that may be shown: never the room token or the address's query.
class VoiceJoinError : public std::runtime_error {
public:
    explicit VoiceJoinError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Owns the one call of the application: joining it, leaving it and the session's record of
// it, composed of the parts that each keep one side of the call (the room held, its
// connection, what the backend is told, the sound, the own level, the screen share).
// Commands run one at a time, in the order they were asked, and each one checks after every
// wait that the call it began on is still the one held. A join or a disconnect supersedes a
// join still running, which then gives back its own room. Signing out ends the call at once
// and tells the backend before the session ends; any other change of the signed-in user (an
// expiry, when nothing can be sent any more) ends it here only.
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
    QCoro::Task<> toggleMute() { return _audio.toggleMute(); }
    QCoro::Task<> toggleDeafen() { return _audio.toggleDeafen(); }
    // Starts a share of the source, or stops the running one. Capture refusals throw
    // ScreenSharePermissionException; other failures their own type.
    QCoro::Task<> toggleScreenShare(std::optional<QString> sourceId) { return _share.toggle(std::move(sourceId)); }
    QCoro::Task<> reapplyScreenShareQuality() { return _share.reapplyQuality(); }
    QCoro::Task<> reapplyAudioProcessing() { return _audio.reapplyProcessing(); }
    QCoro::Task<> switchAudioInput(QString deviceId) { return _audio.switchInput(std::move(deviceId)); }
    QCoro::Task<> switchAudioOutput(QString deviceId) { return _audio.switchOutput(std::move(deviceId)); }
    void setUserVolume(const QString& userId, double volume) { _audio.setUserVolume(userId, volume); }
    void toggleUserLocalMute(const QString& userId) { _audio.toggleUserLocalMute(userId); }
    // Ends the call here at once without a word to anyone (the session expired, or another
    // user signed in).
    void endCall();

    // The room of the call, or nullptr; valid until the next callChanged().
    voice::VoiceRoom* room() const { return _call.room(); }
    std::optional<QString> screenShareSourceId() const { return _share.sourceId(); }
    // One level reading, as the timer takes it.
    QCoro::Task<> pollLevel() { return _level.poll(); }
    static double decayLevel(double previous, std::optional<double> reading) { return CallLevel::decay(previous, reading); }
    static bool isSharePermissionFailure(const std::exception_ptr& failure)
    {
        return CallScreenShare::isPermissionFailure(failure);
    }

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
    bool claimLostNotice() { return _connection.claimLostNotice(); }

protected:
    void build() override;

private:
    void _onRoomChanged();
    // The call's connection is gone for good: the user is told, and the call is left.
    void _callLost();
    void _tellLost(const QString& message);
    void _releaseRoom();
    // Nothing is held: the session, the level and the speakers say so.
    void _showNoCall();
    void _resetCall();
    void _onUserChanged(const std::optional<QString>& userId);
    QCoro::Task<> _leave();
    // Signing out: the call ends at once, and the backend hears of it while it still can.
    QCoro::Task<> _leaveBeforeSignOut();
    // The process ends (quit, the desktop session's end): the call ends at once and the
    // backend is told, waiting for its answer a short while at most.
    void _leaveBeforeExit();
    QCoro::Task<> _reannounceVoiceState();

    // Commands of every part take their turns here, so they run in the order asked.
    detail::CommandTurns _turns;
    HeldCall _call;
    VoiceAnnouncer _announcer;
    CallConnection _connection;
    CallAudio _audio;
    CallLevel _level;
    CallScreenShare _share;
    QString _serverName;
    // Moves on with every join and disconnect asked for: an older join is superseded.
    state::Generation _joins;
    std::optional<QString> _userId;

public:
    // How long a quit waits for the backend to hear of the leave.
    static constexpr std::chrono::milliseconds kLeaveOnExitWait{1500};
};

inline const state::Provider<VoiceSessionNotifier> voiceSessionProvider{
    [] { return std::make_unique<VoiceSessionNotifier>(); }};

// Why no call can work in this run ("Voice is unavailable: ..."), or nothing when one can.
// The engine is looked for once, by the first join (which opens the media library); a test
// with scripted rooms sets it empty.
inline const state::StateProvider<QString> voiceEngineProblemProvider{
    [](auto&) { return voice::voiceEngineProblem(); }};

} // namespace ostrim
