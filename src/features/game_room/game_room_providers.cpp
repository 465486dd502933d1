/*
 * Loads the game room's data through the shared API client. fetch() sends a request and requires
 * an object as the answer, which the two holders turn into a roster or a player detail. The GSI
 * setup is a one-off call outside the holders.
 */
#include "features/game_room/game_room_providers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/game_room/game_room_endpoints.h"
#include "features/game_room/lenient_json.h"
#include "features/steam/steam_endpoints.h"

namespace ostrim {

namespace {

QCoro::Task<QJsonObject> fetch(state::Holder& holder, ApiRequest request)
{
    const auto api = holder.read(apiClientProvider.ref()).value();
    co_return (co_await api->send(std::move(request))).requireObject();
}

} // namespace

QString detail::gameRoomPlayerKey(const QString& serverId, const QString& userId)
{
    // Ids a and b give ["a","b"]. JSON escapes quotes inside an id, so the border between the two
    // cannot shift.
    return QString::fromUtf8(QJsonDocument(QJsonArray{serverId, userId}).toJson(QJsonDocument::Compact));
}

QCoro::Task<GameRoomRoster> GameRoomNotifier::buildSignedIn()
{
    // An id that cannot stand in a path throws here: the holder fails, nothing is sent.
    co_return GameRoomRoster::fromJson(co_await fetch(*this, game_room_endpoints::roster(arg())));
}

QCoro::Task<GameRoomPlayerDetail> GameRoomPlayerNotifier::buildSignedIn()
{
    // Undoes gameRoomPlayerKey: server id first, user id second. The order and format must change
    // in both places together.
    const QJsonArray ids = QJsonDocument::fromJson(arg().toUtf8()).array();
    ApiRequest request = game_room_endpoints::player(ids.at(0).toString(), ids.at(1).toString());
    co_return GameRoomPlayerDetail::fromJson(co_await fetch(*this, std::move(request)));
}

QCoro::Task<GsiSetup> requestGsiSetup(state::Container& container, QString channelId)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    // Takes object() where fetch() uses requireObject(), as both fields are optional here.
    const QJsonObject body = (co_await api->send(steam_endpoints::gameStateSetup(channelId))).object();
    co_return GsiSetup{asString(body.value(QLatin1String("filename"))), asString(body.value(QLatin1String("config")))};
}

} // namespace ostrim
