/*
 * Builds the profile request; the user id goes through pathSegment before it joins the path.
 */
#include "features/people/people_endpoints.h"

#include "core/network/api_path.h"

namespace ostrim::people_endpoints {

ApiRequest profile(const QString& userId)
{
    return {"GET", QStringLiteral("/users/") + pathSegment(userId) + QStringLiteral("/profile"), {}, {}, std::nullopt};
}

} // namespace ostrim::people_endpoints
