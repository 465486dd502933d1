#pragma once

#include <QString>

#include "core/network/api_failure.h"

// What the Steam link asks of the backend: the linked account, the sign-in link, linking a
// profile by hand, unlinking, and the game-state setup of a game room's channel. Read by
// the Steam link flow and the game room's requests only; views call their commands.
namespace ostrim::steam_endpoints {

ApiRequest status();
ApiRequest signInUrl();
ApiRequest linkProfile(const QString& profile);
ApiRequest disconnect();
ApiRequest gameStateSetup(const QString& channelId);

} // namespace ostrim::steam_endpoints
