#include "features/game_room/game_room_providers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/api_path.h"
#include "features/game_room/lenient_json.h"

namespace ostrim {

namespace {

QCoro::Task<QJsonObject> fetch(state::Holder& holder, QString path)
{
    const auto api = holder.read(apiClientProvider.ref()).value();
    co_return (co_await api->get(path)).requireObject();
}

} // namespace

QString detail::gameRoomPlayerKey(const QString& serverId, const QString& userId)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{serverId, userId}).toJson(QJsonDocument::Compact));
}

QCoro::Task<GameRoomRoster> GameRoomNotifier::buildSignedIn()
{
    // pathSegment throws for an id that cannot stand in a path: the holder fails, nothing is sent.
    const QString path = QStringLiteral("/servers/") + pathSegment(arg()) + QStringLiteral("/game-room");
    co_return GameRoomRoster::fromJson(co_await fetch(*this, path));
}

QCoro::Task<GameRoomPlayerDetail> GameRoomPlayerNotifier::buildSignedIn()
{
    const QJsonArray ids = QJsonDocument::fromJson(arg().toUtf8()).array();
    const QString path = QStringLiteral("/servers/") + pathSegment(ids.at(0).toString())
                         + QStringLiteral("/game-room/players/") + pathSegment(ids.at(1).toString());
    co_return GameRoomPlayerDetail::fromJson(co_await fetch(*this, path));
}

QCoro::Task<GsiSetup> requestGsiSetup(state::Container& container, QString channelId)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const QJsonObject setup{{QStringLiteral("channel_id"), channelId}};
    const QJsonObject body = (co_await api->post(QStringLiteral("/steam/gsi/setup"), setup)).object();
    co_return GsiSetup{asString(body.value(QLatin1String("filename"))), asString(body.value(QLatin1String("config")))};
}

} // namespace ostrim
