#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"
#include "features/voice/voice_session.h"

namespace ostrim {

// Owns the voice session for the whole run. Its callers (the voice bar, the shortcuts) do
// not wait for its commands; the commands report nothing and leave the state matching
// what the backend was told.
class VoiceSessionNotifier : public state::StateHolder<VoiceSession> {
public:
    // Flips the muted state of the connected room's microphone; nothing without a room.
    QCoro::Task<> toggleMute();
    // Flips the deafened state (deafening also mutes, undeafening also unmutes) and tells
    // the backend; both flags go back when that fails.
    QCoro::Task<> toggleDeafen();
    // Leaves the voice channel: the backend is told (its failure ignored), the level and
    // the speakers are cleared and the session goes back to idle.
    QCoro::Task<> disconnect();

protected:
    void build() override;

private:
    // Whether a voice room is connected. The room itself is joined by the voice channel
    // view, which hands it over; until then there is none.
    bool _hasRoom() const { return false; }
};

inline const state::Provider<VoiceSessionNotifier> voiceSessionProvider{
    [] { return std::make_unique<VoiceSessionNotifier>(); }};

} // namespace ostrim
