/*
 * Describes the game room's two GET requests without sending them; each id passes through
 * pathSegment() on its own before it is joined into the path, so the fixed slashes are never part
 * of its input.
 */
#include "features/game_room/game_room_endpoints.h"

#include "core/network/api_path.h"

namespace ostrim::game_room_endpoints {

ApiRequest roster(const QString& serverId)
{
    return {"GET", QStringLiteral("/servers/") + pathSegment(serverId) + QStringLiteral("/game-room"), {}, {}, std::nullopt};
}

ApiRequest player(const QString& serverId, const QString& userId)
{
    return {"GET",
            QStringLiteral("/servers/") + pathSegment(serverId) + QStringLiteral("/game-room/players/") + pathSegment(userId),
            {}, {}, std::nullopt};
}

} // namespace ostrim::game_room_endpoints
