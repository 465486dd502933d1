/*
 * Samples the microphone level on a timer and publishes a smoothed value. Each poll reads the
 * track asynchronously, then combines the reading with the level published before.
 */
#include "features/voice/call_level.h"

#include <QPointer>

#include <algorithm>

#include "features/voice/voice_levels.h"

namespace ostrim {

CallLevel::CallLevel(state::Holder& owner, const HeldCall& call, std::chrono::milliseconds interval)
    : _owner(owner), _call(call)
{
    _timer.setInterval(interval);
    QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { poll(); });
}

// Rises at once, falls gradually: silence after 0.5 gives 0.4, then 0.32. From 0.006 it goes to
// 0.0048, then to 0. No reading counts as silence.
double CallLevel::decay(double previous, std::optional<double> reading)
{
    const double raw = reading.value_or(0.0);
    if (raw > 0.001) {
        return std::clamp(raw, 0.0, 1.0);
    }
    if (previous > 0.005) {
        return std::clamp(previous * 0.8, 0.0, 1.0);
    }
    return 0.0;
}

QCoro::Task<> CallLevel::poll()
{
    if (_polling || !_call.local()) {
        co_return;
    }
    const QList<voice::TrackPublication> publications = _call.local()->audioTrackPublications();
    auto track =
        publications.isEmpty() ? nullptr : std::dynamic_pointer_cast<voice::LocalAudioTrack>(publications.first().track);
    if (!track) {
        co_return;
    }
    QPointer<state::Holder> owner(&_owner);
    const state::BuildStamp call = _call.stamp();
    _polling = true;
    std::optional<double> reading;
    try {
        reading = co_await track->senderAudioLevel();
    } catch (...) {
    }
    // The owner may be destroyed during the await; after that no member is touched.
    if (!owner) {
        co_return;
    }
    // Cleared before the stamp check, or a call ending mid-reading would block later polls.
    _polling = false;
    if (!call.current()) {
        co_return;
    }
    auto& level = _owner.read(voiceAudioLevelProvider.ref());
    level.set(decay(level.value(), reading));
}

} // namespace ostrim
