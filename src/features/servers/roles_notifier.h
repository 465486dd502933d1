#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/servers/member_records.h"
#include "features/auth/refreshable_holder.h"

namespace ostrim {

// One server's roles (highest position first) with the permissions it offers. It follows no
// topic: it changes through refresh, which its own commands run after their request, and is
// loaded afresh when the signed-in user changes.
class RolesNotifier : public detail::RefreshableHolder<RolesPayload> {
public:
    QCoro::Task<> createRole(QString name);
    // Renames the role and, when `permissions` is given, replaces its bits.
    QCoro::Task<> updateRole(QString roleId, QString name, std::optional<qint64> permissions);
    QCoro::Task<> deleteRole(QString roleId);
    // Gives a member a role (none: the default role), and loads the server's member list
    // again once the backend took it.
    QCoro::Task<> setMemberRole(QString userId, std::optional<QString> roleId);

protected:
    QCoro::Task<RolesPayload> fetch() override;

private:
    QString serverId() const { return arg(); }
};

inline const state::Family<RolesNotifier> rolesProvider{[](const QString&) { return std::make_unique<RolesNotifier>(); }};

} // namespace ostrim
