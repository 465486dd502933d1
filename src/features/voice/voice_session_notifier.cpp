#include "features/voice/voice_session_notifier.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "core/logging/log_categories.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/topic_follow.h"
#include "core/platform/process_exit.h"
#include "core/voice_room/voice_room_factory.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/sign_out_steps.h"
#include "features/auth/signed_in_user.h"
#include "features/voice/media_devices.h"
#include "features/voice/voice_endpoints.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_settings.h"
#include "shared/utils/failure_text.h"

namespace ostrim {

namespace {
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

// A failure of the room in words that may be shown: the token and the address's query
// never appear, whatever the room layer put in its text.
VoiceJoinError joinError(const std::exception_ptr& failure, const QString& url, const QString& token)
{
    QString text = failureText(failure);
    if (!token.isEmpty()) {
        text.replace(token, QStringLiteral("<token>"));
    }
    const QUrl address(url);
    if (address.hasQuery() || address.hasFragment()) {
        text.replace(url, address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString());
    }
    return VoiceJoinError(text);
}

// Only a ws or wss address with a host is handed to the room.
bool isRoomAddress(const QString& url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("ws") || scheme == QLatin1String("wss")) &&
           !address.host().isEmpty();
}

} // namespace

VoiceSessionNotifier::VoiceSessionNotifier(std::chrono::milliseconds levelInterval)
{
    _levelTimer.setInterval(levelInterval);
    connect(&_levelTimer, &QTimer::timeout, this, [this] { pollLevel(); });
    _reconnectBound.setSingleShot(true);
    _reconnectBound.setInterval(kReconnectBound);
    connect(&_reconnectBound, &QTimer::timeout, this, [this] {
        if (_room && _room->isRejoining()) {
            qCWarning(lcVoice).noquote() << "[Voice] the call did not come back in" << kReconnectBound.count() << "s";
            _callLost();
        }
    });
}

VoiceSessionNotifier::~VoiceSessionNotifier()
{
    if (_room) {
        QObject::disconnect(_roomConnection);
        _room->dispose();
    }
}

void VoiceSessionNotifier::build()
{
    set(VoiceSession{});
    _userId = signedInUserId(container());
    listen(authStateProvider.ref(), [this](AuthNotifier&) { _onUserChanged(signedInUserId(container())); });
    // An expired session ends the call as a sign-out does.
    listen(sessionExpiriesProvider.ref(), [this](auto&) {
        read(userVolumeProvider.ref()).set({});
        read(userLocalMuteProvider.ref()).set({});
        endCall();
    });
    followReconnects(*this, [this] {
        if (value().connected && value().channelId) {
            _reannounceVoiceState();
        }
    });
    QPointer<VoiceSessionNotifier> self(this);
    read(signOutStepsProvider.ref()).add(*this, [self]() -> QCoro::Task<> {
        if (self) {
            co_await self->_leaveBeforeSignOut();
        }
    });
    addExitStep(this, [self] {
        if (self) {
            self->_leaveBeforeExit();
        }
    });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { _leaveBeforeExit(); });
    onDispose([this] { _resetCall(); });
}

namespace {

struct ExitWait {
    bool done = false;
    QEventLoop* loop = nullptr;
};

QCoro::Task<> postLeave(std::shared_ptr<ApiClient> api, std::shared_ptr<ExitWait> wait)
{
    try {
        co_await api->send(voice_endpoints::leave());
    } catch (...) {
        // the voice server's webhook ends the voice state all the same
    }
    wait->done = true;
    if (wait->loop) {
        wait->loop->quit();
    }
}

} // namespace

void VoiceSessionNotifier::_leaveBeforeExit()
{
    const bool held = value().connected || _room || _announced;
    if (!held) {
        return;
    }
    _joins.advance();
    // The room says goodbye to the voice server on its own threads meanwhile.
    _releaseRoom();
    _announced = false;
    auto wait = std::make_shared<ExitWait>();
    postLeave(read(apiClientProvider.ref()).value(), wait);
    if (!wait->done) {
        QEventLoop loop;
        wait->loop = &loop;
        QTimer::singleShot(kLeaveOnExitWait, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        wait->loop = nullptr;
    }
    read(voiceAudioLevelProvider.ref()).set(0.0);
    read(activeSpeakersProvider.ref()).set({});
    set(VoiceSession{});
}

QCoro::Task<> VoiceSessionNotifier::_leaveBeforeSignOut()
{
    QPointer<VoiceSessionNotifier> self(this);
    const bool held = value().connected || _room || _announced;
    // A join still running gives its room back; the microphone and a share stop now.
    _joins.advance();
    _releaseRoom();
    // After the command under way, so a join that was being announced is settled first.
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self) {
        co_return;
    }
    if (held || _announced) {
        const auto api = read(apiClientProvider.ref()).value();
        try {
            co_await api->send(voice_endpoints::leave());
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
    }
    self->_resetCall();
}

void VoiceSessionNotifier::_onUserChanged(const std::optional<QString>& userId)
{
    if (userId == _userId) {
        return;
    }
    const bool someoneLeft = _userId.has_value();
    _userId = userId;
    // Volumes and mutes were that user's choices.
    read(userVolumeProvider.ref()).set({});
    read(userLocalMuteProvider.ref()).set({});
    if (someoneLeft) {
        endCall();
    }
}

void VoiceSessionNotifier::endCall()
{
    _joins.advance();
    _resetCall();
}

void VoiceSessionNotifier::_resetCall()
{
    _announced = false;
    _releaseRoom();
    read(voiceAudioLevelProvider.ref()).set(0.0);
    read(activeSpeakersProvider.ref()).set({});
    set(VoiceSession{});
}

void VoiceSessionNotifier::_releaseRoom()
{
    _levelTimer.stop();
    _reconnectBound.stop();
    _inputFallback = false;
    _screenShareSourceId.reset();
    _publishedQuality.reset();
    if (!_room) {
        return;
    }
    _calls.advance();
    QObject::disconnect(_roomConnection);
    std::unique_ptr<voice::VoiceRoom> room = std::move(_room);
    // Not waited for: the room says goodbye on its own. Deleted later, as a call of its
    // own may still be on the stack.
    room->dispose();
    room.release()->deleteLater();
    Q_EMIT callChanged();
}

void VoiceSessionNotifier::onConnected(QString channelId, QString channelName, std::unique_ptr<voice::VoiceRoom> room)
{
    _releaseRoom();
    _calls.advance();
    _room = std::move(room);
    _roomConnection = connect(_room.get(), &voice::VoiceRoom::changed, this, [this] { _onRoomChanged(); });
    set(VoiceSession{std::move(channelId), std::move(channelName), true, false, false, false});
    _levelTimer.start();
    _onRoomChanged();
}

void VoiceSessionNotifier::_onRoomChanged()
{
    if (!_room) {
        return;
    }
    if (_room->connectionState() == voice::RoomConnectionState::disconnected) {
        if (_room->endReason() == voice::RoomEndReason::removed) {
            // Put out of the server (a kick or a ban): the backend has ended the voice state
            // already, and would refuse this member's leave.
            qCInfo(lcVoice).noquote() << "[Voice] put out of the call's server";
            _lostNoticePending = true;
            Q_EMIT callLost(_serverName.isEmpty() ? QStringLiteral("You were removed from this server.")
                                                  : QStringLiteral("You were removed from %1.").arg(_serverName));
            endCall();
            return;
        }
        if (_room->endReason() == voice::RoomEndReason::joinedElsewhere) {
            // The same user took the call over from another client, which holds the voice
            // state now: this one leaves without a word to the backend.
            qCInfo(lcVoice).noquote() << "[Voice] the call was taken over by another client of this user";
            _lostNoticePending = true;
            Q_EMIT callLost(QStringLiteral("You joined this channel elsewhere."));
            endCall();
            return;
        }
        qCWarning(lcVoice).noquote() << "[Voice] the call's connection ended and could not be restored";
        _callLost();
        return;
    }
    const bool reconnecting = _room->connectionState() == voice::RoomConnectionState::reconnecting;
    if (value().connected && value().reconnecting != reconnecting) {
        VoiceSession next = value();
        next.reconnecting = reconnecting;
        set(next);
        // The voice server may have taken the session that was lost for one that left, and
        // told the backend so: the call that is back says again where it is.
        if (!reconnecting) {
            _reannounceVoiceState();
        }
    }
    // The bound counts from the engine's giving its session up, not from the first silence:
    // a path that comes back finds the engine still needing a while to rejoin.
    if (value().connected && _room->isRejoining() != _reconnectBound.isActive()) {
        if (_room->isRejoining()) {
            _reconnectBound.start();
        } else {
            _reconnectBound.stop();
        }
    }
    if (value().connected && value().noAudio != _room->audioMissing()) {
        VoiceSession next = value();
        next.noAudio = _room->audioMissing();
        set(next);
    }
    const QStringList speakers = _room->activeSpeakers();
    read(activeSpeakersProvider.ref()).set(QSet<QString>(speakers.cbegin(), speakers.cend()));
    _applyGains();
    Q_EMIT callChanged();
}

void VoiceSessionNotifier::_callLost()
{
    // The call ended on the server's side, or could not be had back: leave it here too (the
    // backend is told), so nothing reads connected, and say so.
    _reconnectBound.stop();
    _lostNoticePending = true;
    Q_EMIT callLost(QStringLiteral("Lost the connection to voice and could not get it back. You have left the call."));
    disconnect();
}

void VoiceSessionNotifier::_applyGains()
{
    if (!_room) {
        return;
    }
    const bool deafened = value().deafened;
    const auto& volumes = read(userVolumeProvider.ref()).value();
    const auto& mutes = read(userLocalMuteProvider.ref()).value();
    for (const voice::RemoteParticipant& participant : _room->remoteParticipants()) {
        const double gain =
            deafened || mutes.value(participant.identity, false) ? 0.0 : volumes.value(participant.identity, 1.0);
        for (const voice::TrackPublication& publication : participant.audioTrackPublications) {
            if (auto track = std::dynamic_pointer_cast<voice::RemoteAudioTrack>(publication.track)) {
                if (track->volume() != gain) {
                    track->setVolume(gain);
                }
            }
        }
    }
}

voice::AudioCaptureOptions VoiceSessionNotifier::_currentCaptureOptions()
{
    voice::AudioCaptureOptions options = currentCaptureOptions(container());
    if (_inputFallback) {
        options.deviceId.reset();
    }
    return options;
}

QCoro::Task<> VoiceSessionNotifier::_tellInputFallback()
{
    const state::BuildStamp call(*this, _calls);
    QString name;
    try {
        const auto devices = co_await read(mediaDevicesProvider.ref()).value()->enumerateDevices();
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
    Q_EMIT callNotice(name.isEmpty()
                                ? QStringLiteral("Your microphone is not connected. Using the default microphone instead.")
                                : QStringLiteral("Your microphone is not connected. Using %1 instead.").arg(name));
}

double VoiceSessionNotifier::decayLevel(double previous, std::optional<double> reading)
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

QCoro::Task<> VoiceSessionNotifier::pollLevel()
{
    // A slow reading is not overtaken by the next one.
    if (_polling || !_room || !_room->localParticipant()) {
        co_return;
    }
    const QList<voice::TrackPublication> publications = _room->localParticipant()->audioTrackPublications();
    auto track = publications.isEmpty() ? nullptr
                                        : std::dynamic_pointer_cast<voice::LocalAudioTrack>(publications.first().track);
    if (!track) {
        co_return;
    }
    QPointer<VoiceSessionNotifier> self(this);
    const state::BuildStamp call(*this, _calls);
    _polling = true;
    std::optional<double> reading;
    try {
        reading = co_await track->senderAudioLevel();
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    self->_polling = false;
    if (!call.current()) {
        co_return;
    }
    auto& level = self->read(voiceAudioLevelProvider.ref());
    level.set(decayLevel(level.value(), reading));
}

QCoro::Task<VoiceSessionNotifier::JoinOutcome> VoiceSessionNotifier::join(QString channelId, QString channelName,
                                                                         QString serverName)
{
    // Without an engine no call can start: nobody is told of a join that would be withdrawn.
    if (const QString problem = read(voiceEngineProblemProvider.ref()).value(); !problem.isEmpty()) {
        throw VoiceJoinError(problem);
    }
    QPointer<VoiceSessionNotifier> self(this);
    _joins.advance();
    const state::BuildStamp mine(*this, _joins);
    const auto current = [&mine] { return mine.current(); };
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!current()) {
        co_return JoinOutcome::superseded;
    }
    if (value().connected || _room) {
        co_await _leave();
        if (!current()) {
            co_return JoinOutcome::superseded;
        }
    }
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(voice_endpoints::roomGrant(channelId));
    if (!current()) {
        co_return JoinOutcome::superseded;
    }
    const voice_endpoints::RoomGrant grant = voice_endpoints::readRoomGrant(answer);
    const QString token = grant.token;
    const QString url = grant.url;
    if (token.isEmpty() || !isRoomAddress(url)) {
        throw VoiceJoinError(QStringLiteral("the server gave no usable voice address."));
    }
    co_await api->send(voice_endpoints::join(channelId));
    if (!self) {
        co_return JoinOutcome::superseded;
    }
    self->_announced = true;
    if (!current()) {
        co_return JoinOutcome::superseded;
    }

    std::unique_ptr<voice::VoiceRoom> room = read(voice::voiceRoomFactoryProvider.ref()).value()(buildRoomOptions(container()));
    std::exception_ptr failure;
    bool inputMissing = false;
    try {
        co_await room->connect(url, token);
        if (current()) {
            if (!room->localParticipant()) {
                throw voice::VoiceRoomError(QStringLiteral("The call ended while joining."));
            }
            try {
                co_await room->localParticipant()->setMicrophoneEnabled(true);
            } catch (const voice::DeviceMissingError& e) {
                qCWarning(lcVoice).noquote() << "[Voice] the saved microphone is not available:" << e.what();
                inputMissing = true;
            }
        }
        // A saved microphone that is gone keeps nobody out of the call: the system's default
        // takes its place for this call, and the choice stays for when it comes back.
        if (inputMissing && current()) {
            voice::AudioCaptureOptions fallback = currentCaptureOptions(container());
            fallback.deviceId.reset();
            co_await room->localParticipant()->setMicrophoneEnabled(true, fallback);
        }
        const std::optional<QString> output =
            current() ? read(selectedOutputDeviceProvider.ref()).value() : std::optional<QString>();
        if (output) {
            try {
                co_await room->selectAudioOutput({*output, {}, QStringLiteral("audiooutput"), {}});
            } catch (const std::exception& e) {
                qCWarning(lcVoice).noquote() << "[Voice] the stored speaker is not available:" << e.what();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current()) {
        // Whoever superseded this join owns what the backend is told.
        room->dispose();
        room.release()->deleteLater();
        co_return JoinOutcome::superseded;
    }
    if (failure) {
        room->dispose();
        room.release()->deleteLater();
        // Announced above: withdrawn, so nobody sees a ghost in the channel.
        try {
            co_await api->send(voice_endpoints::leave());
        } catch (...) {
        }
        if (self) {
            self->_announced = false;
        }
        throw joinError(failure, url, token);
    }
    onConnected(channelId, channelName, std::move(room));
    _serverName = serverName;
    if (inputMissing) {
        _inputFallback = true;
        _tellInputFallback();
    }
    co_return JoinOutcome::joined;
}

QCoro::Task<> VoiceSessionNotifier::disconnect()
{
    QPointer<VoiceSessionNotifier> self(this);
    _joins.advance();
    const state::BuildStamp mine(*this, _joins);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    // A later join or disconnect leaves in its own time.
    if (!mine.current()) {
        co_return;
    }
    co_await _leave();
}

QCoro::Task<> VoiceSessionNotifier::_leave()
{
    QPointer<VoiceSessionNotifier> self(this);
    const auto api = read(apiClientProvider.ref()).value();
    if (value().streaming && _room && _room->localParticipant()) {
        try {
            co_await _room->localParticipant()->disableScreenShare();
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
    }
    _releaseRoom();
    try {
        co_await api->send(voice_endpoints::leave());
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    self->_announced = false;
    self->read(voiceAudioLevelProvider.ref()).set(0.0);
    self->read(activeSpeakersProvider.ref()).set({});
    self->set(VoiceSession{});
}

QCoro::Task<> VoiceSessionNotifier::toggleMute()
{
    QPointer<VoiceSessionNotifier> self(this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self || !_hasRoom() || !_room->localParticipant()) {
        co_return;
    }
    const state::BuildStamp call(*this, _calls);
    const auto same = [this, &call] { return call.current() && _room; };
    const auto api = read(apiClientProvider.ref()).value();
    const bool newMuted = !value().muted;
    std::exception_ptr failure;
    try {
        if (newMuted) {
            co_await _room->localParticipant()->setMicrophoneEnabled(false);
        } else {
            co_await _room->localParticipant()->setMicrophoneEnabled(true, _currentCaptureOptions());
        }
        if (!same()) {
            co_return;
        }
        co_await api->send(voice_endpoints::setMuted(newMuted));
        if (!same()) {
            co_return;
        }
        VoiceSession next = value();
        next.muted = newMuted;
        set(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !same()) {
        co_return;
    }
    // The microphone goes back to what the state shows.
    try {
        co_await _room->localParticipant()->setMicrophoneEnabled(!value().muted);
    } catch (const std::exception& e) {
        qCWarning(lcVoice).noquote() << "[Voice] the microphone could not be set back:" << e.what();
    }
}

QCoro::Task<> VoiceSessionNotifier::toggleDeafen()
{
    QPointer<VoiceSessionNotifier> self(this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self) {
        co_return;
    }
    const state::BuildStamp call(*this, _calls);
    const auto same = [&call] { return call.current(); };
    const auto api = read(apiClientProvider.ref()).value();
    const VoiceSession before = value();
    const bool newDeafened = !before.deafened;
    VoiceSession next = before;
    next.deafened = newDeafened;
    set(next);
    std::exception_ptr failure;
    try {
        _applyGains();
        // Deafening silences the own microphone too; undeafening always ends unmuted.
        const bool muteNow = newDeafened && !before.muted;
        const bool unmuteNow = !newDeafened && before.muted;
        if ((muteNow || unmuteNow) && _room && _room->localParticipant()) {
            if (muteNow) {
                co_await _room->localParticipant()->setMicrophoneEnabled(false);
            } else {
                co_await _room->localParticipant()->setMicrophoneEnabled(true, _currentCaptureOptions());
            }
            if (!same()) {
                co_return;
            }
        }
        if (muteNow || unmuteNow) {
            VoiceSession now = value();
            now.muted = muteNow;
            set(now);
        }
        co_await api->send(voice_endpoints::setDeafened(newDeafened, value().muted));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !same()) {
        co_return;
    }
    VoiceSession restored = value();
    restored.deafened = before.deafened;
    restored.muted = before.muted;
    set(restored);
    // Playback and microphone match the restored flags again: never a live microphone
    // under a muted state.
    _applyGains();
    if (_room && _room->localParticipant()) {
        try {
            if (before.muted) {
                co_await _room->localParticipant()->setMicrophoneEnabled(false);
            } else {
                co_await _room->localParticipant()->setMicrophoneEnabled(true, _currentCaptureOptions());
            }
        } catch (const std::exception& e) {
            qCWarning(lcVoice).noquote() << "[Voice] the microphone could not be set back:" << e.what();
        }
    }
}

QCoro::Task<> VoiceSessionNotifier::toggleScreenShare(std::optional<QString> sourceId)
{
    QPointer<VoiceSessionNotifier> self(this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self || !_room || !_room->localParticipant()) {
        co_return;
    }
    const state::BuildStamp call(*this, _calls);
    const auto same = [this, &call] { return call.current() && _room; };
    const auto api = read(apiClientProvider.ref()).value();
    const bool start = !value().streaming;
    bool stopped = false;
    std::exception_ptr failure;
    try {
        if (start) {
            co_await _publishScreenShare(sourceId);
        } else {
            co_await _room->localParticipant()->disableScreenShare();
            if (same()) {
                _screenShareSourceId.reset();
                _publishedQuality.reset();
                stopped = true;
            }
        }
        if (!same()) {
            co_return;
        }
        co_await api->send(voice_endpoints::setStreaming(start));
        if (!same()) {
            co_return;
        }
        VoiceSession next = value();
        next.streaming = start;
        set(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !same()) {
        co_return;
    }
    if (stopped) {
        // The share has ended whatever the backend heard of it.
        qCWarning(lcVoice).noquote() << "[Voice] the backend was not told that the share stopped";
        VoiceSession next = value();
        next.streaming = false;
        set(next);
        co_return;
    }
    if (start) {
        try {
            co_await _room->localParticipant()->disableScreenShare();
        } catch (...) {
        }
        if (self) {
            self->_screenShareSourceId.reset();
            self->_publishedQuality.reset();
        }
    }
    if (isSharePermissionFailure(failure)) {
        throw ScreenSharePermissionException();
    }
    std::rethrow_exception(failure);
}

bool VoiceSessionNotifier::isSharePermissionFailure(const std::exception_ptr& failure)
{
    // Only the capture layer's own refusals: a REST answer may say "denied" for other reasons.
    if (!isCaptureFailure(failure)) {
        return false;
    }
    const QString text = failureText(failure).toLower();
    return text.contains(QLatin1String("permission")) || text.contains(QLatin1String("denied")) ||
           text.contains(QLatin1String("screencapture"));
}

QCoro::Task<> VoiceSessionNotifier::_publishScreenShare(std::optional<QString> sourceId)
{
    if (!_room || !_room->localParticipant()) {
        co_return;
    }
    const state::BuildStamp call(*this, _calls);
    const ScreenShareQuality quality = read(screenShareQualityProvider.ref()).value();
    std::shared_ptr<voice::LocalVideoTrack> track =
        co_await _room->localParticipant()->createScreenShareTrack(buildScreenShareCaptureOptions(sourceId, quality));
    if (!call.current() || !_room) {
        track->release();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await _room->localParticipant()->publishVideoTrack(track, buildScreenSharePublishOptions(quality));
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
        _screenShareSourceId = sourceId;
        _publishedQuality = quality;
    }
}

QCoro::Task<> VoiceSessionNotifier::reapplyScreenShareQuality()
{
    QPointer<VoiceSessionNotifier> self(this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self || !_room || !_room->localParticipant() || !value().streaming || !_screenShareSourceId) {
        co_return;
    }
    // Quick changes fold into one re-publish at the newest quality.
    if (_publishedQuality == read(screenShareQualityProvider.ref()).value()) {
        co_return;
    }
    const state::BuildStamp call(*this, _calls);
    const auto api = read(apiClientProvider.ref()).value();
    const std::optional<QString> source = _screenShareSourceId;
    std::exception_ptr failure;
    try {
        co_await _room->localParticipant()->disableScreenShare();
        if (!call.current() || !_room) {
            co_return;
        }
        _publishedQuality.reset();
        co_await _publishScreenShare(source);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !call.current()) {
        co_return;
    }
    _screenShareSourceId.reset();
    _publishedQuality.reset();
    VoiceSession next = value();
    next.streaming = false;
    set(next);
    try {
        co_await api->send(voice_endpoints::setStreaming(false));
    } catch (...) {
    }
}

QCoro::Task<> VoiceSessionNotifier::reapplyAudioProcessing()
{
    QPointer<VoiceSessionNotifier> self(this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self || !_room || !_room->localParticipant() || value().muted) {
        co_return;
    }
    try {
        co_await _room->localParticipant()->setMicrophoneEnabled(true, _currentCaptureOptions());
    } catch (const std::exception& e) {
        qCWarning(lcVoice).noquote() << "[Voice] the microphone's processing was not changed:" << e.what();
    }
}

QCoro::Task<> VoiceSessionNotifier::switchAudioInput(QString deviceId)
{
    _inputFallback = false;
    read(selectedInputDeviceProvider.ref()).set(deviceId);
    saveAudioSetting(container(), voicekeys::inputDevice, deviceId);
    QPointer<VoiceSessionNotifier> self(this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    // While muted the device is only stored; the next unmute opens it.
    if (!self || !_room || !_room->localParticipant() || value().muted) {
        co_return;
    }
    try {
        co_await _room->localParticipant()->setMicrophoneEnabled(true, _currentCaptureOptions());
    } catch (const std::exception& e) {
        qCWarning(lcVoice).noquote() << "[Voice] the microphone was not switched:" << e.what();
    }
}

QCoro::Task<> VoiceSessionNotifier::switchAudioOutput(QString deviceId)
{
    read(selectedOutputDeviceProvider.ref()).set(deviceId);
    saveAudioSetting(container(), voicekeys::outputDevice, deviceId);
    QPointer<VoiceSessionNotifier> self(this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self || !_room) {
        co_return;
    }
    try {
        co_await _room->selectAudioOutput({deviceId, {}, QStringLiteral("audiooutput"), {}});
    } catch (const std::exception& e) {
        qCWarning(lcVoice).noquote() << "[Voice] the speaker was not switched:" << e.what();
    }
}

void VoiceSessionNotifier::setUserVolume(const QString& userId, double volume)
{
    const double kept = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 2.0);
    auto volumes = read(userVolumeProvider.ref()).value();
    volumes.insert(userId, kept);
    read(userVolumeProvider.ref()).set(volumes);
    _applyGains();
}

void VoiceSessionNotifier::toggleUserLocalMute(const QString& userId)
{
    auto mutes = read(userLocalMuteProvider.ref()).value();
    mutes.insert(userId, !mutes.value(userId, false));
    read(userLocalMuteProvider.ref()).set(mutes);
    _applyGains();
}

QCoro::Task<> VoiceSessionNotifier::_reannounceVoiceState()
{
    QPointer<VoiceSessionNotifier> self(this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self || !value().connected || !value().channelId) {
        co_return;
    }
    const state::BuildStamp call(*this, _calls);
    const auto api = read(apiClientProvider.ref()).value();
    try {
        co_await api->send(voice_endpoints::join(*value().channelId));
        if (!call.current()) {
            co_return;
        }
        const VoiceSession s = value();
        if (s.muted || s.deafened || s.streaming) {
            co_await api->send(voice_endpoints::setState(s.muted, s.deafened, s.streaming));
        }
    } catch (...) {
    }
}

} // namespace ostrim
