#include "features/servers/roles_notifier.h"

#include "core/network/api_path.h"

namespace ostrim {

namespace {

QString serverPath(const QString& serverId, const char* tail)
{
    return QStringLiteral("/servers/") + pathSegment(serverId) + QLatin1String(tail);
}

QString rolePath(const QString& roleId) { return QStringLiteral("/roles/") + pathSegment(roleId); }

} // namespace

QCoro::Task<RolesPayload> RolesNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const QString path = serverPath(serverId(), "/roles");
    const ApiResponse answer = co_await api->get(path);
    co_return RolesPayload::fromJson(answer.object());
}

QCoro::Task<> RolesNotifier::createRole(QString name)
{
    const QString path = serverPath(serverId(), "/roles");
    const QJsonObject body{{QStringLiteral("name"), name}};
    co_await command([path, body](ApiClient& api) -> QCoro::Task<> { co_await api.post(path, body); });
}

QCoro::Task<> RolesNotifier::updateRole(QString roleId, QString name, std::optional<qint64> permissions)
{
    const QString path = rolePath(roleId);
    QJsonObject body{{QStringLiteral("name"), name}};
    if (permissions) {
        body.insert(QStringLiteral("permissions"), *permissions);
    }
    co_await command([path, body](ApiClient& api) -> QCoro::Task<> { co_await api.patch(path, body); });
}

QCoro::Task<> RolesNotifier::deleteRole(QString roleId)
{
    const QString path = rolePath(roleId);
    co_await command([path](ApiClient& api) -> QCoro::Task<> { co_await api.del(path); });
}

QCoro::Task<> RolesNotifier::setMemberRole(QString userId, std::optional<QString> roleId)
{
    const auto api = read(apiClientProvider.ref()).value();
    const QString path = serverPath(serverId(), "/members/") + pathSegment(userId);
    const QJsonObject body{{QStringLiteral("role_id"), roleId ? QJsonValue(*roleId) : QJsonValue(QJsonValue::Null)}};
    co_await api->patch(path, body);
}

} // namespace ostrim
