#pragma once

#include <QString>

#include "core/network/api_failure.h"

// What the channels feature asks of the backend: a server's channels and the user's own
// status shown in the channel pane. Read by this feature's holders and commands only.
namespace ostrim::channel_endpoints {

ApiRequest listChannels(const QString& serverId);
// `type` is the backend's number for the channel type.
ApiRequest createChannel(const QString& serverId, const QString& categoryId, const QString& name, int type);
ApiRequest renameChannel(const QString& channelId, const QString& name);
ApiRequest deleteChannel(const QString& channelId);
// `status` is the backend's number for the status.
ApiRequest setOwnStatus(int status);

} // namespace ostrim::channel_endpoints
