#include "features/notifications/notification_endpoints.h"

namespace ostrim::notification_endpoints {

ApiRequest unreadCounts(const QStringList& channelIds)
{
    return {"GET", QStringLiteral("/channels/unread"), {{QStringLiteral("channel_ids"), channelIds.join(u',')}}, {}, std::nullopt};
}

} // namespace ostrim::notification_endpoints
