#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/network/api_failure.h"
#include "core/network/api_response.h"

// What voice asks of the backend: the grant to enter a channel's room, joining and leaving
// it, the own microphone, sound and sharing state, and who is in a voice channel; and the
// readers of the grant and of that list. Read by this feature's holders only; views call
// their commands.
namespace ostrim::voice_endpoints {

ApiRequest roomGrant(const QString& channelId);
ApiRequest join(const QString& channelId);
ApiRequest leave();
ApiRequest setMuted(bool muted);
// Deafening says the microphone's state with it: it may have changed on the way.
ApiRequest setDeafened(bool deafened, bool muted);
ApiRequest setStreaming(bool streaming);
// The whole own state at once, as a rejoin after a lost connection tells it again.
ApiRequest setState(bool muted, bool deafened, bool streaming);
ApiRequest channelUsers(const QString& channelId);

// The room's address and the token that admits to it; either may be empty when the answer
// lacks it, and the caller refuses what it cannot use.
struct RoomGrant {
    QString token;
    QString url;
};
RoomGrant readRoomGrant(const ApiResponse& answer);
// Fails on an answer without a list of users or with a user that is no object.
QList<QJsonObject> readChannelUsers(const ApiResponse& answer);

} // namespace ostrim::voice_endpoints
