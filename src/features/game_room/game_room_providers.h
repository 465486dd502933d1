#pragma once

#include <optional>

#include <QString>

#include "core/state/container.h"
#include "features/auth/signed_in_user.h"
#include "features/game_room/game_room_records.h"

namespace ostrim {

// A server's game-room roster, for the signed-in user. Released when no view watches it.
class GameRoomNotifier : public SignedInAsyncHolder<GameRoomRoster> {
protected:
    QCoro::Task<GameRoomRoster> buildSignedIn() override;
};

// One linked member's detail in a server's game room. Released when no view watches it.
class GameRoomPlayerNotifier : public SignedInAsyncHolder<GameRoomPlayerDetail> {
protected:
    QCoro::Task<GameRoomPlayerDetail> buildSignedIn() override;
};

// Keyed by server id.
inline const state::Family<GameRoomNotifier> gameRoomProvider{
    [](const QString&) { return std::make_unique<GameRoomNotifier>(); }, state::Lifetime::AutoDispose};

namespace detail {
inline const state::Family<GameRoomPlayerNotifier> gameRoomPlayerFamily{
    [](const QString&) { return std::make_unique<GameRoomPlayerNotifier>(); }, state::Lifetime::AutoDispose};
// The two ids as one key that no pair of other ids can spell.
QString gameRoomPlayerKey(const QString& serverId, const QString& userId);
} // namespace detail

// POST "/steam/gsi/setup" for a channel: the game's live-tracking config file, its name
// and its text (each absent when the answer has no text for it). Failures reach the caller.
struct GsiSetup {
    std::optional<QString> filename;
    std::optional<QString> config;
};
QCoro::Task<GsiSetup> requestGsiSetup(state::Container& container, QString channelId);

inline state::ProviderRef<GameRoomPlayerNotifier> gameRoomPlayerProvider(const QString& serverId, const QString& userId)
{
    return detail::gameRoomPlayerFamily(detail::gameRoomPlayerKey(serverId, userId));
}

} // namespace ostrim
