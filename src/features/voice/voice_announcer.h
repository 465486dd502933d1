#pragma once

#include <chrono>
#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"
#include "features/voice/voice_session.h"

namespace ostrim {

class ApiClient;

// Tells the backend where this user is in voice and in what state (muted, deafened,
// sharing), so others see it; and knows whether a join was told and its leave not yet.
class VoiceAnnouncer {
public:
    explicit VoiceAnnouncer(state::StateHolder<VoiceSession>& session) : _session(session) { }

    // The backend was told of a join and not yet of its leave.
    bool announced() const { return _announced; }
    // Whatever was told ends here without a word (the backend has ended it already).
    void forget() { _announced = false; }

    // Tells the backend of a join to the channel; throws what the request threw.
    QCoro::Task<> join(QString channelId);
    // Tells the backend of the leave. Never throws: a leave that is not heard is ended by
    // the voice server's webhook all the same.
    QCoro::Task<> leave();
    // The process ends: tells the backend of the leave and waits for its answer `wait` at
    // most, as nothing of the event loop runs after this.
    void leaveBeforeExit(std::chrono::milliseconds wait);
    // Each throws what its request threw.
    QCoro::Task<> setMuted(bool muted);
    QCoro::Task<> setDeafened(bool deafened, bool muted);
    QCoro::Task<> setStreaming(bool streaming);
    // Says again where the call is and the state it is in, as long as `call` is current (a
    // connection that came back, to a backend that may have heard the call left). Failures
    // are left for the next return.
    QCoro::Task<> reannounce(QString channelId, state::BuildStamp call);

private:
    std::shared_ptr<ApiClient> _api() const;

    state::StateHolder<VoiceSession>& _session;
    bool _announced = false;
};

} // namespace ostrim
