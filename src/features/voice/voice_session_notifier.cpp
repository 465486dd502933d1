#include "features/voice/voice_session_notifier.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QUrl>

#include "core/logging/log_categories.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/topic_follow.h"
#include "core/platform/process_exit.h"
#include "core/voice_room/voice_room_factory.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/sign_out_steps.h"
#include "features/auth/signed_in_user.h"
#include "features/voice/voice_endpoints.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_settings.h"
#include "shared/utils/failure_text.h"

namespace ostrim {

namespace {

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
    : _call(*this), _announcer(*this), _connection(_call, [this] { _callLost(); }),
      _audio(*this, _call, _announcer, _turns, [this](const QString& message) { Q_EMIT callNotice(message); }),
      _level(*this, _call, levelInterval), _share(*this, _call, _announcer, _turns)
{ }

VoiceSessionNotifier::~VoiceSessionNotifier() = default;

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

void VoiceSessionNotifier::_leaveBeforeExit()
{
    const bool held = value().connected || _call.room() || _announcer.announced();
    if (!held) {
        return;
    }
    _joins.advance();
    // The room says goodbye to the voice server on its own threads meanwhile.
    _releaseRoom();
    _announcer.leaveBeforeExit(kLeaveOnExitWait);
    _showNoCall();
}

QCoro::Task<> VoiceSessionNotifier::_leaveBeforeSignOut()
{
    QPointer<VoiceSessionNotifier> self(this);
    const bool held = value().connected || _call.room() || _announcer.announced();
    // A join still running gives its room back; the microphone and a share stop now.
    _joins.advance();
    _releaseRoom();
    // After the command under way, so a join that was being announced is settled first.
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!self) {
        co_return;
    }
    if (held || _announcer.announced()) {
        co_await _announcer.leave();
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
    _announcer.forget();
    _releaseRoom();
    _showNoCall();
}

void VoiceSessionNotifier::_showNoCall()
{
    read(voiceAudioLevelProvider.ref()).set(0.0);
    read(activeSpeakersProvider.ref()).set({});
    set(VoiceSession{});
}

void VoiceSessionNotifier::_releaseRoom()
{
    _level.stop();
    _connection.stop();
    _audio.forgetDefaultInput();
    _share.forget();
    if (_call.release()) {
        Q_EMIT callChanged();
    }
}

void VoiceSessionNotifier::onConnected(QString channelId, QString channelName, std::unique_ptr<voice::VoiceRoom> room)
{
    _releaseRoom();
    _call.take(std::move(room), [this] { _onRoomChanged(); });
    set(VoiceSession{std::move(channelId), std::move(channelName), true, false, false, false});
    _level.start();
    _onRoomChanged();
}

void VoiceSessionNotifier::_tellLost(const QString& message)
{
    _connection.noteLost();
    Q_EMIT callLost(message);
}

void VoiceSessionNotifier::_onRoomChanged()
{
    voice::VoiceRoom* room = _call.room();
    if (!room) {
        return;
    }
    switch (const CallConnection::Ending ending = CallConnection::ending(*room)) {
    case CallConnection::Ending::removed:
        qCInfo(lcVoice).noquote() << "[Voice] put out of the call's server";
        _tellLost(CallConnection::lostMessage(ending, _serverName));
        endCall();
        return;
    case CallConnection::Ending::joinedElsewhere:
        qCInfo(lcVoice).noquote() << "[Voice] the call was taken over by another client of this user";
        _tellLost(CallConnection::lostMessage(ending, _serverName));
        endCall();
        return;
    case CallConnection::Ending::lost:
        qCWarning(lcVoice).noquote() << "[Voice] the call's connection ended and could not be restored";
        _callLost();
        return;
    case CallConnection::Ending::none:
        break;
    }
    if (value().connected) {
        const bool wasReconnecting = value().reconnecting;
        set(_connection.follow(*room, value()));
        // The voice server may have taken the session that was lost for one that left, and
        // told the backend so: the call that is back says again where it is.
        if (wasReconnecting && !value().reconnecting) {
            _reannounceVoiceState();
        }
    }
    const QStringList speakers = room->activeSpeakers();
    read(activeSpeakersProvider.ref()).set(QSet<QString>(speakers.cbegin(), speakers.cend()));
    _audio.applyGains();
    Q_EMIT callChanged();
}

void VoiceSessionNotifier::_callLost()
{
    // The call ended on the server's side, or could not be had back: leave it here too (the
    // backend is told), so nothing reads connected, and say so.
    _connection.stop();
    _tellLost(CallConnection::lostMessage(CallConnection::Ending::lost, _serverName));
    disconnect();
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
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!mine.current()) {
        co_return JoinOutcome::superseded;
    }
    if (value().connected || _call.room()) {
        co_await _leave();
        if (!mine.current()) {
            co_return JoinOutcome::superseded;
        }
    }
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(voice_endpoints::roomGrant(channelId));
    if (!mine.current()) {
        co_return JoinOutcome::superseded;
    }
    const voice_endpoints::RoomGrant grant = voice_endpoints::readRoomGrant(answer);
    const QString token = grant.token;
    const QString url = grant.url;
    if (token.isEmpty() || !isRoomAddress(url)) {
        throw VoiceJoinError(QStringLiteral("the server gave no usable voice address."));
    }
    // Once told, the join is the backend's to hear the leave of, whoever ends it.
    co_await _announcer.join(channelId);
    if (!mine.current()) {
        co_return JoinOutcome::superseded;
    }

    std::unique_ptr<voice::VoiceRoom> room = read(voice::voiceRoomFactoryProvider.ref()).value()(buildRoomOptions(container()));
    std::exception_ptr failure;
    bool inputMissing = false;
    try {
        co_await room->connect(url, token);
        inputMissing = co_await _audio.openIn(*room, mine);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mine.current()) {
        // Whoever superseded this join owns what the backend is told.
        HeldCall::letGo(std::move(room));
        co_return JoinOutcome::superseded;
    }
    if (failure) {
        HeldCall::letGo(std::move(room));
        // Announced above: withdrawn, so nobody sees a ghost in the channel.
        co_await _announcer.leave();
        throw joinError(failure, url, token);
    }
    onConnected(channelId, channelName, std::move(room));
    _serverName = serverName;
    if (inputMissing) {
        _audio.useDefaultInput();
    }
    co_return JoinOutcome::joined;
}

QCoro::Task<> VoiceSessionNotifier::disconnect()
{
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
    co_await _share.stopForLeave();
    if (!self) {
        co_return;
    }
    _releaseRoom();
    co_await _announcer.leave();
    if (!self) {
        co_return;
    }
    self->_showNoCall();
}

QCoro::Task<> VoiceSessionNotifier::_reannounceVoiceState()
{
    const state::BuildStamp build(*this);
    const detail::CommandTurns::Turn turn = co_await _turns.next();
    if (!build.current() || !value().connected || !value().channelId) {
        co_return;
    }
    co_await _announcer.reannounce(*value().channelId, _call.stamp());
}

} // namespace ostrim
