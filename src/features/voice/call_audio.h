#pragma once

#include <functional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"
#include "core/voice_room/voice_room.h"
#include "features/voice/command_turns.h"
#include "features/voice/held_call.h"
#include "features/voice/voice_announcer.h"
#include "features/voice/voice_session.h"

namespace ostrim {

// The call's sound: the own microphone (on or muted, which device, its processing), the
// speaker, being deafened, and each other user's volume and local mute as played here.
// Commands take their turn among the call's commands; a failure puts microphone, playback
// and the session's flags back to one another.
class CallAudio {
public:
    // `notice` tells the user something about the call that began (a saved microphone that
    // is gone).
    CallAudio(state::StateHolder<VoiceSession>& session, HeldCall& call, VoiceAnnouncer& announcer,
              detail::CommandTurns& turns, std::function<void(const QString&)> notice);

    // Opens the microphone and the stored speaker in a room being joined, as long as `join`
    // is current. A saved microphone that is gone keeps nobody out of the call: the system's
    // default takes its place, and true is returned. Throws what the room threw otherwise.
    QCoro::Task<bool> openIn(voice::VoiceRoom& room, const state::BuildStamp& join);
    // The held call uses the default microphone instead of the saved one, which is missing:
    // the user is told so.
    void useDefaultInput();
    // The next call starts with the saved microphone again.
    void forgetDefaultInput() { _inputFallback = false; }

    QCoro::Task<> toggleMute();
    QCoro::Task<> toggleDeafen();
    QCoro::Task<> reapplyProcessing();
    QCoro::Task<> switchInput(QString deviceId);
    QCoro::Task<> switchOutput(QString deviceId);
    void setUserVolume(const QString& userId, double volume);
    void toggleUserLocalMute(const QString& userId);
    // Plays every remote track of the held call at its user's gain: deafened or locally
    // muted 0, else the user's volume.
    void applyGains();

private:
    voice::AudioCaptureOptions _captureOptions();
    // Opens the microphone again with the options chosen now, in its turn; `failureWords`
    // begin the log line of a failure.
    QCoro::Task<> _reopenInput(QString failureWords);
    QCoro::Task<> _tellInputFallback();

    state::StateHolder<VoiceSession>& _session;
    HeldCall& _call;
    VoiceAnnouncer& _announcer;
    detail::CommandTurns& _turns;
    std::function<void(const QString&)> _notice;
    // The saved microphone was missing at the join: this call uses the default one.
    bool _inputFallback = false;
};

} // namespace ostrim
