#pragma once

#include <optional>

#include <QString>

#include "core/network/api_failure.h"

// What the servers feature asks of the backend: servers, their members and roles, and the
// binding of a new server to a repository. Read by this feature's notifiers only;
// views call the notifiers' commands.
namespace ostrim::server_endpoints {

ApiRequest listServers();
// Absent values are left out of the body.
ApiRequest createServer(const QString& name, const std::optional<QString>& repository,
                        const std::optional<QString>& templateKey);
ApiRequest joinServer(const QString& inviteCode);
ApiRequest renameServer(const QString& serverId, const QString& name);
ApiRequest deleteServer(const QString& serverId);
ApiRequest leaveServer(const QString& serverId);
ApiRequest listChannels(const QString& serverId);
ApiRequest bindRepository(const QString& serverId, const QString& channelId, const QString& owner, const QString& name);

ApiRequest listMembers(const QString& serverId);
ApiRequest kickMember(const QString& serverId, const QString& userId);
// A reason of none is sent as null.
ApiRequest banMember(const QString& serverId, const QString& userId, const std::optional<QString>& reason);
// A role of none gives the member the default role.
ApiRequest setMemberRole(const QString& serverId, const QString& userId, const std::optional<QString>& roleId);

ApiRequest listRoles(const QString& serverId);
ApiRequest createRole(const QString& serverId, const QString& name);
// Without `permissions` the role keeps its bits.
ApiRequest updateRole(const QString& roleId, const QString& name, std::optional<qint64> permissions);
ApiRequest deleteRole(const QString& roleId);

} // namespace ostrim::server_endpoints
