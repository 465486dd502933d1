#pragma once

#include <QString>

#include "core/network/api_failure.h"

// What the game room asks of the backend: a server's roster and one player's detail (the
// game-state setup is the Steam link's, in its endpoints). Read by this feature's holders
// only. An id that cannot stand in a path throws, so nothing is sent.
namespace ostrim::game_room_endpoints {

ApiRequest roster(const QString& serverId);
ApiRequest player(const QString& serverId, const QString& userId);

} // namespace ostrim::game_room_endpoints
