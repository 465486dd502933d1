/*
 * Asks the backend for one user's profile and reads the JSON answer into a UserProfile; errors
 * from either step pass through uncaught.
 */
#include "features/people/user_profile_lookup.h"

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/people/people_endpoints.h"

namespace ostrim {

QCoro::Task<UserProfile> fetchUserProfile(state::Container& container, QString userId)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(people_endpoints::profile(userId));
    co_return UserProfile::fromJson(answer.object());
}

} // namespace ostrim
