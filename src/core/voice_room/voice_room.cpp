/*
 * Looks a remote participant up by identity, scanning the room's current list and returning a copy
 * of the first match.
 */
#include "core/voice_room/voice_room.h"

namespace ostrim::voice {

std::optional<RemoteParticipant> VoiceRoom::remoteParticipant(const QString& identity) const
{
    for (const RemoteParticipant& participant : remoteParticipants()) {
        if (participant.identity == identity) {
            return participant;
        }
    }
    return std::nullopt;
}

} // namespace ostrim::voice
