/*
 * Turns a room's connection state into session flags, an ending and the words shown for it. A
 * timer runs alongside the room's rejoining and reports a call that takes too long.
 */
#include "features/voice/call_connection.h"

#include "core/logging/log_categories.h"

namespace ostrim {

CallConnection::CallConnection(const HeldCall& call, std::function<void()> givenUp)
{
    _bound.setSingleShot(true);
    _bound.setInterval(kReconnectBound);
    // `call` is captured by reference and must outlive the timer. The room is asked again on
    // timeout, so a call that ended or came back is not given up.
    QObject::connect(&_bound, &QTimer::timeout, &_bound, [&call, givenUp = std::move(givenUp)] {
        if (call.room() && call.room()->isRejoining()) {
            qCWarning(lcVoice).noquote() << "[Voice] the call did not come back in" << kReconnectBound.count() << "s";
            givenUp();
        }
    });
}

CallConnection::Ending CallConnection::ending(const voice::VoiceRoom& room)
{
    // A room that is still reconnecting has not ended, whatever its end reason says.
    if (room.connectionState() != voice::RoomConnectionState::disconnected) {
        return Ending::none;
    }
    switch (room.endReason()) {
    case voice::RoomEndReason::removed:
        return Ending::removed;
    case voice::RoomEndReason::joinedElsewhere:
        return Ending::joinedElsewhere;
    default:
        return Ending::lost;
    }
}

QString CallConnection::lostMessage(Ending ending, const QString& serverName)
{
    switch (ending) {
    case Ending::removed:
        return serverName.isEmpty() ? QStringLiteral("You were removed from this server.")
                                    : QStringLiteral("You were removed from %1.").arg(serverName);
    case Ending::joinedElsewhere:
        return QStringLiteral("You joined this channel elsewhere.");
    // Ending::none lands here too, so ask only about a call that has ended.
    default:
        return QStringLiteral("Lost the connection to voice and could not get it back. You have left the call.");
    }
}

VoiceSession CallConnection::follow(const voice::VoiceRoom& room, VoiceSession session)
{
    session.reconnecting = room.connectionState() == voice::RoomConnectionState::reconnecting;
    // The bound counts from the engine's giving its session up, not from the first silence:
    // a path that comes back finds the engine still needing a while to rejoin.
    if (room.isRejoining() != _bound.isActive()) {
        if (room.isRejoining()) {
            _bound.start();
        } else {
            _bound.stop();
        }
    }
    session.noAudio = room.audioMissing();
    return session;
}

} // namespace ostrim
