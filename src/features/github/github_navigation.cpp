/*
 * Builds the location of a server's pull request page, keeping the id one path segment.
 */
#include "features/github/github_navigation.h"

#include "core/network/api_path.h"

namespace ostrim {

QString pullRequestsLocation(const QString& serverId)
{
    return QStringLiteral("/server/") + pathSegment(serverId) + QStringLiteral("/pulls");
}

} // namespace ostrim
