/*
 * Shows a new status locally before sending it, and reloads the user if the request fails.
 */
#include "features/channels/own_status.h"

#include <QJsonObject>
#include <QPointer>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/auth/auth_notifier.h"
#include "features/channels/channel_endpoints.h"
#include "features/auth/signed_in_user.h"

namespace ostrim {

QCoro::Task<> changeOwnStatus(state::Container& container, UserStatus status)
{
    QPointer<AuthNotifier> auth(&container.read(authStateProvider.ref()));
    // Remembered for the comparison after the request: if A signs out and B signs in meanwhile, B
    // is not reloaded.
    const std::optional<QString> user = signedInUserId(container);
    const auto api = container.read(apiClientProvider.ref()).value();
    auth->setStatusLocally(status);
    bool refused = false;
    try {
        co_await api->send(channel_endpoints::setOwnStatus(int(status)));
    } catch (...) {
        // The failure is just noted here, because C++ does not allow co_await inside a catch
        // handler.
        refused = true;
    }
    // A session that ended meanwhile is not this answer's to repair.
    if (!refused || !auth || !user || signedInUserId(container) != user) {
        co_return;
    }
    try {
        co_await auth->refreshUser();
    } catch (...) {
    }
}

} // namespace ostrim
