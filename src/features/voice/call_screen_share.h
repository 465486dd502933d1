#pragma once

#include <exception>
#include <optional>
#include <stdexcept>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"
#include "features/voice/command_turns.h"
#include "features/voice/held_call.h"
#include "features/voice/screen_share_quality.h"
#include "features/voice/voice_announcer.h"
#include "features/voice/voice_session.h"

namespace ostrim {

// The capture layer refused to share the screen (a permission it was not given).
class ScreenSharePermissionException : public std::runtime_error {
public:
    ScreenSharePermissionException() : std::runtime_error("ScreenSharePermissionException") { }
};

// Sharing the screen in the held call: starting a share of one source and stopping it,
// telling the backend, and publishing it again when the chosen quality changes. Commands
// take their turn among the call's commands.
class CallScreenShare {
public:
    CallScreenShare(state::StateHolder<VoiceSession>& session, HeldCall& call, VoiceAnnouncer& announcer,
                    detail::CommandTurns& turns);

    // Starts a share of the source, or stops the running one. Capture refusals throw
    // ScreenSharePermissionException; other failures their own type.
    QCoro::Task<> toggle(std::optional<QString> sourceId);
    QCoro::Task<> reapplyQuality();
    // A running share stops before the call is left; failures are of no matter then.
    QCoro::Task<> stopForLeave();
    // The call is given back: nothing is shared any more.
    void forget();

    std::optional<QString> sourceId() const { return _sourceId; }
    // A refusal of the capture layer that names a permission ("permission", "denied",
    // "screencapture" in its text); never a failure of another kind.
    static bool isPermissionFailure(const std::exception_ptr& failure);

private:
    QCoro::Task<> _publish(std::optional<QString> sourceId);

    state::StateHolder<VoiceSession>& _session;
    HeldCall& _call;
    VoiceAnnouncer& _announcer;
    detail::CommandTurns& _turns;
    std::optional<QString> _sourceId;
    std::optional<ScreenShareQuality> _publishedQuality;
};

} // namespace ostrim
