/*
 * Applies changes to a call's microphone, speaker and playback volumes, and keeps the session's
 * muted and deafened flags in step with them. Commands that await the microphone or speaker take a
 * stamp, wait for their turn and give up if the stamp is no longer current. Unmuting, undeafening
 * and switching the input take their capture options from one helper, which leaves the device out
 * while the fallback flag is set. Gains are worked out from the session and the per-user maps, so
 * code that changes those calls applyGains() afterwards.
 */
#include "features/voice/call_audio.h"

#include <algorithm>
#include <cmath>

#include "core/logging/log_categories.h"
#include "features/voice/media_devices.h"
#include "features/voice/voice_settings.h"

namespace ostrim {

CallAudio::CallAudio(state::StateHolder<VoiceSession>& session, HeldCall& call, VoiceAnnouncer& announcer,
                     detail::CommandTurns& turns, std::function<void(const QString&)> notice)
    : _session(session), _call(call), _announcer(announcer), _turns(turns), _notice(std::move(notice))
{ }

// Each stage asks join.current() again, because the join can go stale during an await; a stale
// join skips the stages left. Only DeviceMissingError leads to a second attempt, so another
// microphone failure reaches the caller, as does a failure of the second attempt itself.
QCoro::Task<bool> CallAudio::openIn(voice::VoiceRoom& room, const state::BuildStamp& join)
{
    // C++ does not allow co_await inside a catch handler, so the handler only sets this flag and
    // the second attempt runs after it.
    bool inputMissing = false;
    if (join.current()) {
        if (!room.localParticipant()) {
            throw voice::VoiceRoomError(QStringLiteral("The call ended while joining."));
        }
        try {
            co_await room.localParticipant()->setMicrophoneEnabled(true);
        } catch (const voice::DeviceMissingError& e) {
            qCWarning(lcVoice).noquote() << "[Voice] the saved microphone is not available:" << e.what();
            inputMissing = true;
        }
    }
    // The choice stays for when the saved microphone comes back.
    if (inputMissing && join.current()) {
        voice::AudioCaptureOptions fallback = currentCaptureOptions(_session.container());
        // Without a device id the default microphone is opened; the other capture options still
        // apply.
        fallback.deviceId.reset();
        co_await room.localParticipant()->setMicrophoneEnabled(true, fallback);
    }
    // Empty both for a stale join and when no speaker is stored; either way the output is left
    // alone.
    const std::optional<QString> output =
        join.current() ? _session.read(selectedOutputDeviceProvider.ref()).value() : std::optional<QString>();
    if (output) {
        try {
            co_await room.selectAudioOutput({*output, {}, QStringLiteral("audiooutput"), {}});
        } catch (const std::exception& e) {
            // A speaker failure ends here, so it neither fails the join nor changes the result,
            // which speaks of the microphone alone.
            qCWarning(lcVoice).noquote() << "[Voice] the stored speaker is not available:" << e.what();
        }
    }
    co_return inputMissing;
}

void CallAudio::useDefaultInput()
{
    // Set before the notice, so that a later unmute or reopening in this call already leaves the
    // missing device out.
    _inputFallback = true;
    // The task is not awaited: a QCoro task starts at once and runs on by itself.
    _tellInputFallback();
}

voice::AudioCaptureOptions CallAudio::_captureOptions()
{
    voice::AudioCaptureOptions options = currentCaptureOptions(_session.container());
    // Only this copy loses its device id. The stored choice stays, and applies again once the flag
    // is cleared.
    if (_inputFallback) {
        options.deviceId.reset();
    }
    return options;
}

QCoro::Task<> CallAudio::_tellInputFallback()
{
    // Taken before the device list is awaited, so that a call that ended meanwhile gets no notice.
    const state::BuildStamp call = _call.stamp();
    QString name;
    try {
        const auto devices = co_await _session.read(mediaDevicesProvider.ref()).value()->enumerateDevices();
        for (const MediaDevice& device : devices) {
            if (device.kind == QLatin1String("audioinput") && device.isDefault) {
                name = device.label;
            }
        }
    } catch (...) {
        // named in general words below
    }
    if (!call.current()) {
        co_return;
    }
    // A failed listing, no default input and a default with an empty label all leave the name
    // empty and end in the general wording.
    _notice(name.isEmpty() ? QStringLiteral("Your microphone is not connected. Using the default microphone instead.")
                           : QStringLiteral("Your microphone is not connected. Using %1 instead.").arg(name));
}

void CallAudio::applyGains()
{
    if (!_call.room()) {
        return;
    }
    const bool deafened = _session.value().deafened;
    const auto& volumes = _session.read(userVolumeProvider.ref()).value();
    const auto& mutes = _session.read(userLocalMuteProvider.ref()).value();
    for (const voice::RemoteParticipant& participant : _call.room()->remoteParticipants()) {
        const double gain =
            deafened || mutes.value(participant.identity, false) ? 0.0 : volumes.value(participant.identity, 1.0);
        for (const voice::TrackPublication& publication : participant.audioTrackPublications) {
            if (auto track = std::dynamic_pointer_cast<voice::RemoteAudioTrack>(publication.track)) {
                // Tracks already at the right gain are left alone, so calling this again after any
                // change is cheap.
                if (track->volume() != gain) {
                    track->setVolume(gain);
                }
            }
        }
    }
}

// The order is microphone, announcement, then session flag. Because the flag changes last, a
// failure in either earlier step leaves it at the old value, which the recovery then reads.
QCoro::Task<> CallAudio::toggleMute()
{
    const state::BuildStamp build(_session);
    // Held in a local until the coroutine returns, so the recovery below is still part of this
    // turn.
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!build.current() || !_call.local()) {
        co_return;
    }
    const state::BuildStamp call = _call.stamp();
    const auto same = [this, &call] { return call.current() && _call.room(); };
    // Read only once the turn has come, so a second quick toggle reverses the result of the first
    // instead of repeating it.
    const bool newMuted = !_session.value().muted;
    std::exception_ptr failure;
    try {
        if (newMuted) {
            co_await _call.local()->setMicrophoneEnabled(false);
        } else {
            co_await _call.local()->setMicrophoneEnabled(true, _captureOptions());
        }
        if (!same()) {
            co_return;
        }
        co_await _announcer.setMuted(newMuted);
        if (!same()) {
            co_return;
        }
        // Read afresh after the awaits, so that session changes made meanwhile are not overwritten
        // by an old copy.
        VoiceSession next = _session.value();
        next.muted = newMuted;
        _session.set(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !same()) {
        co_return;
    }
    // The microphone goes back to what the state shows.
    try {
        co_await _call.local()->setMicrophoneEnabled(!_session.value().muted);
    } catch (const std::exception& e) {
        qCWarning(lcVoice).noquote() << "[Voice] the microphone could not be set back:" << e.what();
    }
}

// Unlike muting, this sets its flag before the first await, so playback falls silent without
// waiting for the microphone or the announcement. The earlier state is kept in `before` for the
// way back.
QCoro::Task<> CallAudio::toggleDeafen()
{
    const state::BuildStamp build(_session);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!build.current()) {
        co_return;
    }
    const state::BuildStamp call = _call.stamp();
    const auto same = [&call] { return call.current(); };
    const VoiceSession before = _session.value();
    const bool newDeafened = !before.deafened;
    VoiceSession next = before;
    next.deafened = newDeafened;
    _session.set(next);
    std::exception_ptr failure;
    try {
        // Must follow the set() above, since the gains are computed from the session's deafened
        // flag.
        applyGains();
        // Deafening silences the own microphone too; undeafening always ends unmuted.
        const bool muteNow = newDeafened && !before.muted;
        // Deafening while unmuted mutes, and undeafening while muted unmutes. Someone already
        // muted who deafens needs no microphone change, but is unmuted on undeafening.
        const bool unmuteNow = !newDeafened && before.muted;
        if ((muteNow || unmuteNow) && _call.local()) {
            if (muteNow) {
                co_await _call.local()->setMicrophoneEnabled(false);
            } else {
                co_await _call.local()->setMicrophoneEnabled(true, _captureOptions());
            }
            if (!same()) {
                co_return;
            }
        }
        // Runs without a local participant too, so the flags still change together. At most one of
        // the two conditions holds, so muteNow alone gives the new value.
        if (muteNow || unmuteNow) {
            VoiceSession now = _session.value();
            now.muted = muteNow;
            _session.set(now);
        }
        co_await _announcer.setDeafened(newDeafened, _session.value().muted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !same()) {
        co_return;
    }
    // Only the two flags go back; other fields keep what they became during the awaits.
    VoiceSession restored = _session.value();
    restored.deafened = before.deafened;
    restored.muted = before.muted;
    _session.set(restored);
    // Playback and microphone match the restored flags again: never a live microphone
    // under a muted state.
    applyGains();
    if (_call.local()) {
        try {
            if (before.muted) {
                co_await _call.local()->setMicrophoneEnabled(false);
            } else {
                co_await _call.local()->setMicrophoneEnabled(true, _captureOptions());
            }
        } catch (const std::exception& e) {
            qCWarning(lcVoice).noquote() << "[Voice] the microphone could not be set back:" << e.what();
        }
    }
}

// The fallback flag is left as it is, so new processing options do not bring a missing microphone
// back into use.
QCoro::Task<> CallAudio::reapplyProcessing()
{
    co_await _reopenInput(QStringLiteral("the microphone's processing was not changed:"));
}

QCoro::Task<> CallAudio::switchInput(QString deviceId)
{
    // An explicit choice ends the fallback. It has to be cleared before reopening, or the chosen
    // device id would be dropped from the options.
    _inputFallback = false;
    _session.read(selectedInputDeviceProvider.ref()).set(deviceId);
    saveAudioSetting(_session.container(), voicekeys::inputDevice, deviceId);
    co_await _reopenInput(QStringLiteral("the microphone was not switched:"));
}

QCoro::Task<> CallAudio::_reopenInput(QString failureWords)
{
    const state::BuildStamp build(_session);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    // While muted the choice is only kept; the next unmute opens the microphone with it.
    if (!build.current() || !_call.local() || _session.value().muted) {
        co_return;
    }
    try {
        // The options are gathered after the turn has come, so changes made while waiting are
        // included.
        co_await _call.local()->setMicrophoneEnabled(true, _captureOptions());
    } catch (const std::exception& e) {
        qCWarning(lcVoice).noquote() << "[Voice]" << failureWords << e.what();
    }
}

QCoro::Task<> CallAudio::switchOutput(QString deviceId)
{
    // Stored before the check for a room, so a choice made outside a call is kept, as is one the
    // room then fails to apply.
    _session.read(selectedOutputDeviceProvider.ref()).set(deviceId);
    saveAudioSetting(_session.container(), voicekeys::outputDevice, deviceId);
    const state::BuildStamp build(_session);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!build.current() || !_call.room()) {
        co_return;
    }
    try {
        co_await _call.room()->selectAudioOutput({deviceId, {}, QStringLiteral("audiooutput"), {}});
    } catch (const std::exception& e) {
        qCWarning(lcVoice).noquote() << "[Voice] the speaker was not switched:" << e.what();
    }
}

void CallAudio::setUserVolume(const QString& userId, double volume)
{
    // NaN needs its own case because std::clamp would hand it back unchanged. Otherwise 2.5
    // becomes 2.0 and -1 becomes 0.0.
    const double kept = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 2.0);
    auto volumes = _session.read(userVolumeProvider.ref()).value();
    volumes.insert(userId, kept);
    _session.read(userVolumeProvider.ref()).set(volumes);
    applyGains();
}

void CallAudio::toggleUserLocalMute(const QString& userId)
{
    auto mutes = _session.read(userLocalMuteProvider.ref()).value();
    // A user without an entry counts as unmuted, so the first toggle mutes.
    mutes.insert(userId, !mutes.value(userId, false));
    _session.read(userLocalMuteProvider.ref()).set(mutes);
    applyGains();
}

} // namespace ostrim
