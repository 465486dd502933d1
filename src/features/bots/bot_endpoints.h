#pragma once

#include <QString>

#include "core/network/api_failure.h"

// What the bots feature asks of the backend: a server's webhooks, making one and removing
// one. Read by the webhooks holder only; views call its commands.
namespace ostrim::bot_endpoints {

ApiRequest webhooks(const QString& serverId);
ApiRequest createWebhook(const QString& serverId, const QString& channelId, const QString& name);
ApiRequest removeWebhook(const QString& webhookId);

} // namespace ostrim::bot_endpoints
