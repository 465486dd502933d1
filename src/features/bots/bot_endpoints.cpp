/*
 * Describes the webhook calls as request values and sends nothing itself. Listing and creating
 * share one path under the server and differ in method and body, while removal needs only the
 * webhook's id.
 */
#include "features/bots/bot_endpoints.h"

#include <QJsonObject>

#include "core/network/api_path.h"

namespace ostrim::bot_endpoints {

namespace {

// The id passes through `pathSegment` before it becomes part of the path.
QString webhooksPath(const QString& serverId) { return QStringLiteral("/servers/") + pathSegment(serverId) + QStringLiteral("/webhooks"); }

} // namespace

ApiRequest webhooks(const QString& serverId) { return {"GET", webhooksPath(serverId), {}, {}, std::nullopt}; }

ApiRequest createWebhook(const QString& serverId, const QString& channelId, const QString& name)
{
    const QJsonObject body{{QStringLiteral("channel_id"), channelId}, {QStringLiteral("name"), name}};
    return {"POST", webhooksPath(serverId), {}, {}, body};
}

ApiRequest removeWebhook(const QString& webhookId)
{
    return {"DELETE", QStringLiteral("/webhooks/") + pathSegment(webhookId), {}, {}, std::nullopt};
}

} // namespace ostrim::bot_endpoints
