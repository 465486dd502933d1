#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include <QString>
#include <QTimer>

#include "core/voice_room/voice_room.h"
#include "features/voice/held_call.h"
#include "features/voice/voice_session.h"

namespace ostrim {

// How the held call's connection stands, read from its room at each change: ended, and
// why; dropped and being had back; back again. Bounds how long a call whose engine gave its
// session up may take to come back, and keeps the notice of a lost call for the one who
// shows it.
class CallConnection {
public:
    enum class Ending {
        none,
        // Put out of the call's server (a kick or a ban): the backend has ended the voice
        // state already, and would refuse this member's leave.
        removed,
        // The same user took the call over from another client, which holds the voice state
        // now: this one leaves without a word to the backend.
        joinedElsewhere,
        // The connection ended and could not be restored: the call is left, and the backend told.
        lost,
    };

    // `givenUp` runs when a call trying to rejoin has not come back within kReconnectBound.
    CallConnection(const HeldCall& call, std::function<void()> givenUp);

    static Ending ending(const voice::VoiceRoom& room);
    // What the user is told when the call ended so; `serverName` names the call's server.
    static QString lostMessage(Ending ending, const QString& serverName);

    // `session` with the room's connection flags (reconnecting, no audio); the bound is
    // started or stopped to match the room's rejoining.
    VoiceSession follow(const voice::VoiceRoom& room, VoiceSession session);
    void stop() { _bound.stop(); }

    // A lost call's notice waits to be shown.
    void noteLost() { _noticePending = true; }
    // True for the first caller after noteLost(): that one shows the notice.
    bool claimLostNotice() { return std::exchange(_noticePending, false); }

    // How long a call whose engine gave its session up may try to rejoin. A server that
    // refuses connections is given up in 20-24 s. A path that went down for 40 s must come
    // back: the engine gives up 6-15 s into it, and once it is back may wait half a minute
    // more on its own connection's retry before it rejoins. Longer than that, and someone
    // sits in a call nobody hears for minutes.
    static constexpr std::chrono::seconds kReconnectBound{75};

private:
    QTimer _bound;
    bool _noticePending = false;
};

} // namespace ostrim
