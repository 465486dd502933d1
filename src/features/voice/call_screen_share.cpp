/*
 * Starts, stops and re-publishes the screen share of the held call, keeping the session's
 * streaming flag in step with the room and the backend. toggle() and reapplyQuality() first wait
 * for their turn, then publish through _publish(). The call can change during each co_await, so
 * they compare a stamp afterwards and drop out if it is stale. stopForLeave() takes no turn and
 * leaves the remembered source and quality alone; forget() clears those two, but not the session's
 * flag.
 */
#include "features/voice/call_screen_share.h"

#include "core/logging/log_categories.h"
#include "features/voice/voice_settings.h"
#include "shared/utils/failure_text.h"

namespace ostrim {

namespace {
// An exception_ptr shows its type only when thrown again. It must not be null, as
// std::rethrow_exception() requires one that holds an exception.
bool isCaptureFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const voice::VoiceRoomError&) {
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

CallScreenShare::CallScreenShare(state::StateHolder<VoiceSession>& session, HeldCall& call, VoiceAnnouncer& announcer,
                                 detail::CommandTurns& turns)
    : _session(session), _call(call), _announcer(announcer), _turns(turns)
{ }

void CallScreenShare::forget()
{
    _sourceId.reset();
    _publishedQuality.reset();
}

QCoro::Task<> CallScreenShare::toggle(std::optional<QString> sourceId)
{
    // Stamped before the wait, so an owner rebuilt or gone meanwhile is noticed before _call is
    // touched.
    const state::BuildStamp build(_session);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!build.current() || !_call.local()) {
        co_return;
    }
    const state::BuildStamp call = _call.stamp();
    const auto same = [this, &call] { return call.current() && _call.room(); };
    // Decided after the turn has come: of two quick toggles the first starts the share, and the
    // second sees streaming set and stops it.
    const bool start = !_session.value().streaming;
    bool stopped = false;
    std::exception_ptr failure;
    try {
        if (start) {
            co_await _publish(sourceId);
        } else {
            co_await _call.local()->disableScreenShare();
            if (same()) {
                forget();
                // From here a failure can only come from later steps, so the share counts as ended
                // and is not reported as a failed stop.
                stopped = true;
            }
        }
        if (!same()) {
            co_return;
        }
        co_await _announcer.setStreaming(start);
        if (!same()) {
            co_return;
        }
        // Copied after the last co_await, so changes others made to the session while this was
        // suspended are kept.
        VoiceSession next = _session.value();
        next.streaming = start;
        _session.set(next);
    } catch (...) {
        // Kept for later, as co_await is not allowed inside a catch handler.
        failure = std::current_exception();
    }
    if (!failure || !same()) {
        co_return;
    }
    if (stopped) {
        // The share has ended whatever the backend heard of it.
        qCWarning(lcVoice).noquote() << "[Voice] the backend was not told that the share stopped";
        VoiceSession next = _session.value();
        next.streaming = false;
        _session.set(next);
        co_return;
    }
    // A start can fail after the track was published, when the backend refuses it, so the share is
    // withdrawn. An error here is dropped in favour of the first one.
    if (start) {
        try {
            co_await _call.local()->disableScreenShare();
        } catch (...) {
        }
        if (build.current()) {
            forget();
        }
    }
    if (isPermissionFailure(failure)) {
        throw ScreenSharePermissionException();
    }
    std::rethrow_exception(failure);
}

bool CallScreenShare::isPermissionFailure(const std::exception_ptr& failure)
{
    // Only the capture layer's own refusals: a REST answer may say "denied" for other reasons.
    if (!isCaptureFailure(failure)) {
        return false;
    }
    const QString text = failureText(failure).toLower();
    return text.contains(QLatin1String("permission")) || text.contains(QLatin1String("denied"))
           || text.contains(QLatin1String("screencapture"));
}

QCoro::Task<> CallScreenShare::_publish(std::optional<QString> sourceId)
{
    if (!_call.local()) {
        co_return;
    }
    const state::BuildStamp call = _call.stamp();
    // Read once, so the capture, the publish options and _publishedQuality agree even if the
    // setting changes during the awaits.
    const ScreenShareQuality quality = _session.read(screenShareQualityProvider.ref()).value();
    std::shared_ptr<voice::LocalVideoTrack> track =
        co_await _call.local()->createScreenShareTrack(buildScreenShareCaptureOptions(sourceId, quality));
    // The call went while the track was being made: it is released without being published.
    if (!call.current() || !_call.room()) {
        track->release();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await _call.local()->publishVideoTrack(track, buildScreenSharePublishOptions(quality));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await track->stop();
        } catch (...) {
        }
        track->release();
        std::rethrow_exception(failure);
    }
    if (call.current()) {
        _sourceId = sourceId;
        _publishedQuality = quality;
    }
}

// Failures do not reach the caller; they end the share. If three changes come quickly, the first
// may publish at once, the second publishes the newest quality, and the third finds nothing left
// to do.
QCoro::Task<> CallScreenShare::reapplyQuality()
{
    const state::BuildStamp build(_session);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!build.current() || !_call.local() || !_session.value().streaming || !_sourceId) {
        co_return;
    }
    // Quick changes fold into one re-publish at the newest quality.
    if (_publishedQuality == _session.read(screenShareQualityProvider.ref()).value()) {
        co_return;
    }
    const state::BuildStamp call = _call.stamp();
    // A copy, as forget() may clear the member while this is suspended.
    const std::optional<QString> source = _sourceId;
    std::exception_ptr failure;
    try {
        co_await _call.local()->disableScreenShare();
        if (!call.current() || !_call.room()) {
            co_return;
        }
        _publishedQuality.reset();
        co_await _publish(source);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !call.current()) {
        co_return;
    }
    forget();
    VoiceSession next = _session.value();
    next.streaming = false;
    _session.set(next);
    try {
        co_await _announcer.setStreaming(false);
    } catch (...) {
    }
}

QCoro::Task<> CallScreenShare::stopForLeave()
{
    if (!_session.value().streaming || !_call.local()) {
        co_return;
    }
    try {
        co_await _call.local()->disableScreenShare();
    } catch (...) {
    }
}

} // namespace ostrim
