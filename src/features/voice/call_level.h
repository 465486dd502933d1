#pragma once

#include <chrono>
#include <optional>

#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/voice/held_call.h"

namespace ostrim {

// The own microphone's level while a call is held: read from its track at an interval and
// published, decayed, to voiceAudioLevelProvider.
class CallLevel {
public:
    CallLevel(state::Holder& owner, const HeldCall& call, std::chrono::milliseconds interval);

    void start() { _timer.start(); }
    void stop() { _timer.stop(); }
    // One reading, as the timer takes it. A slow reading is not overtaken by the next one.
    QCoro::Task<> poll();
    // The level after `previous` for a new reading: a reading above 0.001 is taken as it
    // is; silence fades by a fifth per reading and drops to zero at 0.005 or less.
    static double decay(double previous, std::optional<double> reading);

private:
    state::Holder& _owner;
    const HeldCall& _call;
    QTimer _timer;
    bool _polling = false;
};

} // namespace ostrim
