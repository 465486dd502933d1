/*
 * Describes the five Steam requests as plain data; sending them is up to the caller. Linking and
 * game-state setup post a single JSON field each, while the others carry no body.
 */
#include "features/steam/steam_endpoints.h"

#include <QJsonObject>

namespace ostrim::steam_endpoints {

ApiRequest status() { return {"GET", QStringLiteral("/steam/status"), {}, {}, std::nullopt}; }

ApiRequest signInUrl() { return {"GET", QStringLiteral("/steam/auth-url"), {}, {}, std::nullopt}; }

// The text goes out as given; SteamLinkFlow trims it beforehand.
ApiRequest linkProfile(const QString& profile)
{
    return {"POST", QStringLiteral("/steam/link"), {}, {}, QJsonObject{{QStringLiteral("profile"), profile}}};
}

ApiRequest disconnect() { return {"DELETE", QStringLiteral("/steam/disconnect"), {}, {}, std::nullopt}; }

ApiRequest gameStateSetup(const QString& channelId)
{
    return {"POST", QStringLiteral("/steam/gsi/setup"), {}, {}, QJsonObject{{QStringLiteral("channel_id"), channelId}}};
}

} // namespace ostrim::steam_endpoints
