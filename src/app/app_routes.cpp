/*
 * Turns the state of the session into a router configuration. sessionRouting wraps a route table
 * in a setup function that reads the signed-in flag, listens for an expired session and fills a
 * config with the routes and a redirect. The redirect holds the flag by value, so a new sign-in
 * state takes a new config. appRouteTable makes the screens through builders that keep a reference
 * to the container, which therefore has to outlive the routes.
 */
#include "app/app_routes.h"

#include <QPointer>
#include <QTimer>

#include "core/network/session_expiry.h"
#include "core/router/empty_channel_view.h"
#include "core/router/locations.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/register_screen.h"
#include "features/github/presentation/pr_review_screen.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/messages/presentation/dm_screen.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/settings/presentation/settings_shell.h"
#include "features/shell/presentation/app_shell.h"

namespace ostrim {

namespace {

Route route(const QString& pattern, RouteBuilder builder, std::function<QString(const RouteMatch&)> key = {},
            PageTransition transition = PageTransition::standard)
{
    return Route{pattern, std::move(builder), std::move(key), transition};
}

// A screen per id: moving to another id builds a fresh one.
std::function<QString(const RouteMatch&)> keyedBy(const QString& prefix, const QString& param)
{
    // The prefix keeps ids of different kinds apart: id 7 gives "channel-7" as a channel and
    // "dm-7" as a direct message. A missing parameter reads as an empty string, which leaves the
    // bare prefix.
    return [prefix, param](const RouteMatch& m) { return prefix + m.params.value(param); };
}

} // namespace

Redirect signInRedirect(bool isLoggedIn)
{
    return [isLoggedIn](const RouteLocation& location) -> std::optional<QString> {
        // A prefix test, so the register and forgot-password forms stay reachable while signed
        // out.
        const bool signInLocation = location.path.startsWith(QLatin1String("/auth"));
        if (!isLoggedIn && !signInLocation) {
            return QStringLiteral("/auth/login");
        }
        if (isLoggedIn && signInLocation) {
            return QStringLiteral("/home");
        }
        // No value lets the location stand. Both targets above end here under the same flag, so a
        // redirect cannot loop.
        return std::nullopt;
    };
}

RouterSetup sessionRouting(RouteTable table)
{
    return [table = std::move(table)](state::StateHolder<std::shared_ptr<Router>>& self) {
        // Selecting just the flag keeps other changes of the auth state from building a new
        // router, which would start again at "/home".
        const bool signedIn = self.watchSelect(authStateProvider.ref(), isSignedIn);

        // The timer below fires later, when the container may be gone; a guarded pointer turns
        // null then, where a plain reference would dangle.
        QPointer<state::Container> container(&self.container());
        self.listen(sessionExpiredProvider.ref(), [container](state::StateHolder<bool>& expired) {
            // The flag going back to false is a change too; without this test it would end the
            // session a second time.
            if (!expired.value()) {
                return;
            }
            // After the listener has returned: the client that raised the flag is still on the stack.
            QTimer::singleShot(0, container.data(), [container] {
                if (!container) {
                    return;
                }
                container->read(authStateProvider.ref()).endExpiredSession();
            });
        });

        RouterConfig config;
        config.routes = table(self.container());
        config.redirect = signInRedirect(signedIn);
        config.initialLocation = QStringLiteral("/home");
        return config;
    };
}

std::vector<RouteEntry> appRouteTable(state::Container& c)
{
    std::vector<RouteEntry> table;
    table.emplace_back(route(QStringLiteral("/auth/login"), [&c](const RouteMatch&) { return new LoginScreen(c); }));
    table.emplace_back(route(QStringLiteral("/auth/register"), [&c](const RouteMatch&) { return new RegisterScreen(c); }));
    table.emplace_back(route(QStringLiteral("/auth/forgot-password"),
                             [&c](const RouteMatch&) { return new ForgotPasswordScreen(c); }));

    ShellRoute shell;
    shell.builder = [&c](Navigator* shellNavigator) { return new AppShell(c, shellNavigator); };
    shell.routes.push_back(route(QStringLiteral("/home"), [](const RouteMatch&) { return new EmptyChannelView; }));
    shell.routes.push_back(route(routes::channel,
                                 [&c](const RouteMatch& m) { return new ChannelScreen(c, m.params.value(QStringLiteral("channelId"))); },
                                 keyedBy(QStringLiteral("channel-"), QStringLiteral("channelId"))));
    shell.routes.push_back(route(QStringLiteral("/friends"), [&c](const RouteMatch&) { return new FriendsScreen(c); }));
    shell.routes.push_back(route(routes::dm,
                                 [&c](const RouteMatch& m) { return new DmScreen(c, m.params.value(QStringLiteral("dmChannelId"))); },
                                 keyedBy(QStringLiteral("dm-"), QStringLiteral("dmChannelId"))));
    shell.routes.push_back(route(routes::pullRequests,
                                 [&c](const RouteMatch& m) { return new PrReviewScreen(c, m.params.value(QStringLiteral("serverId"))); },
                                 keyedBy(QStringLiteral("pulls-"), QStringLiteral("serverId"))));
    table.emplace_back(std::move(shell));

    // Added outside the shell, so the page stands in place of the shell and not inside it. The
    // empty braces pass no key, just to reach the transition argument.
    table.emplace_back(route(QStringLiteral("/settings"),
                             [&c](const RouteMatch&) { return new SettingsShell(c); }, {},
                             PageTransition::none));
    return table;
}

} // namespace ostrim
