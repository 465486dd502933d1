#include "core/router/app_router.h"

namespace ostrim {

Redirect signInRedirect(bool isLoggedIn)
{
    return [isLoggedIn](const RouteLocation& location) -> std::optional<QString> {
        const bool signInLocation = location.path.startsWith(QLatin1String("/auth"));
        if (!isLoggedIn && !signInLocation) {
            return QStringLiteral("/auth/login");
        }
        if (isLoggedIn && signInLocation) {
            return QStringLiteral("/home");
        }
        return std::nullopt;
    };
}

} // namespace ostrim
