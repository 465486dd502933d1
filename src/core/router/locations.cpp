/*
 * Builds locations by passing a route pattern and an id through one shared helper, which turns an
 * id rejected with an exception into an empty optional, so callers test the result instead of
 * catching.
 */
#include "core/router/locations.h"

#include <stdexcept>

#include <QMap>

#include "core/router/route_location.h"

namespace ostrim {

namespace {

std::optional<QString> filledIn(const QString& pattern, const QString& param, const QString& id)
{
    // Only std::invalid_argument becomes nullopt; another exception, such as std::bad_alloc, still
    // reaches the caller.
    try {
        return locationOf(pattern, {{param, id}});
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> channelLocation(const QString& channelId)
{
    return filledIn(routes::channel, QStringLiteral("channelId"), channelId);
}

std::optional<QString> dmLocation(const QString& dmChannelId)
{
    return filledIn(routes::dm, QStringLiteral("dmChannelId"), dmChannelId);
}

std::optional<QString> pullRequestsLocation(const QString& serverId)
{
    return filledIn(routes::pullRequests, QStringLiteral("serverId"), serverId);
}

} // namespace ostrim
