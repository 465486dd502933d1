/*
 * Turns the feature's operations into ApiRequest values; nothing is sent here, the notifiers pass
 * the results to the API client. Paths come from serverPath and rolePath, which run ids through
 * pathSegment, and bodies are JSON objects. An optional argument is either left out of its body or
 * sent as an explicit null, depending on the operation, and the two must not be swapped.
 */
#include "features/servers/server_endpoints.h"

#include <QJsonObject>

#include "core/network/api_path.h"

namespace ostrim::server_endpoints {

namespace {

// A request without a body keeps nullopt here, which is different from a body that holds JSON
// null.
ApiRequest request(const char* method, QString path, std::optional<QJsonValue> body = std::nullopt)
{
    return {method, std::move(path), {}, {}, std::move(body)};
}

// The tail is appended as it stands, so it should hold fixed text only; a further id is passed
// through pathSegment by the caller. With ids 42 and 7 that pathSegment leaves unchanged,
// kickMember gets "/servers/42" + "/members/" + "7".
QString serverPath(const QString& serverId, QLatin1String tail = {})
{
    return QStringLiteral("/servers/") + pathSegment(serverId) + tail;
}

QString rolePath(const QString& roleId) { return QStringLiteral("/roles/") + pathSegment(roleId); }

// Keeps the key in the body with a null value, where createServer and updateRole drop the key
// instead.
QJsonValue orNull(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null); }

} // namespace

ApiRequest listServers() { return request("GET", QStringLiteral("/servers")); }

ApiRequest createServer(const QString& name, const std::optional<QString>& repository,
                        const std::optional<QString>& templateKey)
{
    // The name is always present, the other keys only when given: a name alone gives a body with
    // the single key "name". The keys "template" and "github_repo" differ from the parameter
    // names.
    QJsonObject body{{QStringLiteral("name"), name}};
    if (templateKey) {
        body.insert(QStringLiteral("template"), *templateKey);
    }
    if (repository) {
        body.insert(QStringLiteral("github_repo"), *repository);
    }
    return request("POST", QStringLiteral("/servers"), body);
}

ApiRequest joinServer(const QString& inviteCode)
{
    return request("POST", QStringLiteral("/servers/join"), QJsonObject{{QStringLiteral("invite_code"), inviteCode}});
}

ApiRequest renameServer(const QString& serverId, const QString& name)
{
    return request("PATCH", serverPath(serverId), QJsonObject{{QStringLiteral("name"), name}});
}

ApiRequest deleteServer(const QString& serverId) { return request("DELETE", serverPath(serverId)); }

// The tail is all that tells this from deleteServer: the same DELETE without "/leave" addresses
// the server itself.
ApiRequest leaveServer(const QString& serverId) { return request("DELETE", serverPath(serverId, QLatin1String("/leave"))); }

ApiRequest listChannels(const QString& serverId) { return request("GET", serverPath(serverId, QLatin1String("/channels"))); }

ApiRequest bindRepository(const QString& serverId, const QString& channelId, const QString& owner, const QString& name)
{
    // This path names no server, so the body carries the server and the channel as well as the
    // repository, split into owner and name.
    const QJsonObject body{{QStringLiteral("server_id"), serverId},
                           {QStringLiteral("channel_id"), channelId},
                           {QStringLiteral("repo_owner"), owner},
                           {QStringLiteral("repo_name"), name}};
    return request("POST", QStringLiteral("/github/webhooks"), body);
}

ApiRequest listMembers(const QString& serverId) { return request("GET", serverPath(serverId, QLatin1String("/members"))); }

ApiRequest kickMember(const QString& serverId, const QString& userId)
{
    return request("DELETE", serverPath(serverId, QLatin1String("/members/")) + pathSegment(userId));
}

ApiRequest banMember(const QString& serverId, const QString& userId, const std::optional<QString>& reason)
{
    // The user is named in the body, unlike in kickMember, where the user id ends the path.
    const QJsonObject body{{QStringLiteral("user_id"), userId}, {QStringLiteral("reason"), orNull(reason)}};
    return request("POST", serverPath(serverId, QLatin1String("/bans")), body);
}

ApiRequest setMemberRole(const QString& serverId, const QString& userId, const std::optional<QString>& roleId)
{
    return request("PATCH", serverPath(serverId, QLatin1String("/members/")) + pathSegment(userId),
                   QJsonObject{{QStringLiteral("role_id"), orNull(roleId)}});
}

ApiRequest listRoles(const QString& serverId) { return request("GET", serverPath(serverId, QLatin1String("/roles"))); }

ApiRequest createRole(const QString& serverId, const QString& name)
{
    return request("POST", serverPath(serverId, QLatin1String("/roles")), QJsonObject{{QStringLiteral("name"), name}});
}

ApiRequest updateRole(const QString& roleId, const QString& name, std::optional<qint64> permissions)
{
    QJsonObject body{{QStringLiteral("name"), name}};
    // Tests whether a value was given, not whether it is nonzero: permissions of 0 are sent and
    // clear the bits, while nullopt leaves the key out.
    if (permissions) {
        body.insert(QStringLiteral("permissions"), *permissions);
    }
    return request("PATCH", rolePath(roleId), body);
}

ApiRequest deleteRole(const QString& roleId) { return request("DELETE", rolePath(roleId)); }

} // namespace ostrim::server_endpoints
