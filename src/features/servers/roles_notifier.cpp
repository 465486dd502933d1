/*
 * Loads one server's roles and sends the changes to them. Creating, updating and deleting go
 * through command, which refreshes the roles after the request, while giving a member a role sends
 * its request directly and reloads the member list instead.
 */
#include "features/servers/roles_notifier.h"

#include <QPointer>

#include "features/servers/members_notifier.h"
#include "features/servers/server_endpoints.h"

namespace ostrim {

QCoro::Task<RolesPayload> RolesNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(server_endpoints::listRoles(serverId()));
    co_return RolesPayload::fromJson(answer.object());
}

QCoro::Task<> RolesNotifier::createRole(QString name)
{
    co_await command(server_endpoints::createRole(serverId(), name));
}

QCoro::Task<> RolesNotifier::updateRole(QString roleId, QString name, std::optional<qint64> permissions)
{
    co_await command(server_endpoints::updateRole(roleId, name, permissions));
}

QCoro::Task<> RolesNotifier::deleteRole(QString roleId) { co_await command(server_endpoints::deleteRole(roleId)); }

QCoro::Task<> RolesNotifier::setMemberRole(QString userId, std::optional<QString> roleId)
{
    // Taken before the await: the notifier can be destroyed while the request runs, and the
    // invalidation below needs its container and server id.
    QPointer<RolesNotifier> self(this);
    const auto api = read(apiClientProvider.ref()).value();
    co_await api->send(server_endpoints::setMemberRole(serverId(), userId, roleId));
    // The member list shows each member's role: it is loaded afresh.
    if (self) {
        self->container().invalidate(membersProvider(self->serverId()));
    }
}

} // namespace ostrim
