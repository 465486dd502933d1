#pragma once

#include <QStringList>

#include "core/network/api_failure.h"

// What the notifications ask of the backend: the unread counts of channels. Read by the
// notifications holder only.
namespace ostrim::notification_endpoints {

ApiRequest unreadCounts(const QStringList& channelIds);

} // namespace ostrim::notification_endpoints
