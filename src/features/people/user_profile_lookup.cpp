#include "features/people/user_profile_lookup.h"

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/api_path.h"

namespace ostrim {

QCoro::Task<UserProfile> fetchUserProfile(state::Container& container, QString userId)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const QString path = QStringLiteral("/users/") + pathSegment(userId) + QStringLiteral("/profile");
    const ApiResponse answer = co_await api->get(path);
    co_return UserProfile::fromJson(answer.object());
}

} // namespace ostrim
