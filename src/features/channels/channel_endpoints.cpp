/*
 * Builds the API requests for channels and for the user's own status as plain values; nothing is
 * sent here. Ids pass through pathSegment before they join a path, and the requests that change or
 * create something carry a JSON body.
 */
#include "features/channels/channel_endpoints.h"

#include <QJsonObject>

#include "core/network/api_path.h"

namespace ostrim::channel_endpoints {

namespace {

// Shared by listing and creating, which differ in method and body.
QString channelsPath(const QString& serverId)
{
    return QStringLiteral("/servers/") + pathSegment(serverId) + QStringLiteral("/channels");
}

// pathSegment throws std::invalid_argument for an id that cannot be a path segment, so such an id
// fails before a request exists.
QString channelPath(const QString& channelId) { return QStringLiteral("/channels/") + pathSegment(channelId); }

} // namespace

ApiRequest listChannels(const QString& serverId) { return {"GET", channelsPath(serverId), {}, {}, std::nullopt}; }

ApiRequest createChannel(const QString& serverId, const QString& categoryId, const QString& name, int type)
{
    const QJsonObject body{{QStringLiteral("name"), name},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("category_id"), categoryId}};
    return {"POST", channelsPath(serverId), {}, {}, body};
}

ApiRequest renameChannel(const QString& channelId, const QString& name)
{
    return {"PATCH", channelPath(channelId), {}, {}, QJsonObject{{QStringLiteral("name"), name}}};
}

ApiRequest deleteChannel(const QString& channelId) { return {"DELETE", channelPath(channelId), {}, {}, std::nullopt}; }

ApiRequest setOwnStatus(int status)
{
    return {"PATCH", QStringLiteral("/users/me"), {}, {}, QJsonObject{{QStringLiteral("status"), status}}};
}

} // namespace ostrim::channel_endpoints
