#pragma once

// Members, roles, role assignment, kicks, bans, webhooks, and renaming or deleting a server.
// Rights: the owner may do everything; another member holds the bits of the server's
// default role and of the role given to them, and the administrator bit grants every other.
// Below the owner, a role manager acts only on roles and members under their own role and
// grants no bit they do not hold, so only the owner or an administrator grants administrator;
// kicks and bans, too, reach only members under one's own role. Renaming a server takes
// "manage server"; deleting it is the owner's alone.

#include "dev_http.h"
#include "dev_module.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace ostrim::dev {

class MembersModule : public DevModule {
 public:
  using DevModule::DevModule;

  // The permission bits a server offers.
  enum Permission : qint64 {
    kAdministrator = 1,
    kManageServer = 2,
    kManageChannels = 4,
    kManageRoles = 8,
    kKickMembers = 16,
    kBanMembers = 32,
    kManageWebhooks = 64,
  };

  void addRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;

  // Fixtures. Each returns the new id.
  QString addRole(const QString& serverId, const QString& name, qint64 permissions, int position,
                  const QString& color = {});
  void giveRole(const QString& serverId, const QString& userId, const QString& roleId);
  // The server's default role, made on first use.
  QString defaultRole(const QString& serverId);
  // Removes the member and keeps them out.
  void ban(const QString& serverId, const QString& userId);

  bool may(const QString& userId, const QString& serverId, qint64 permission);
  // Every bit the user holds in the server (all of them for the owner and administrators).
  qint64 permissionsOf(const QString& userId, const QString& serverId);
  bool isBanned(const QString& serverId, const QString& userId) const {
    return bans_.value(serverId).contains(userId);
  }
  int webhookCount(const QString& serverId) const;
  // The webhook that an address with this id and token belongs to, if any.
  std::optional<QJsonObject> webhookFor(const QString& id, const QString& token) const;

 private:
  QJsonObject memberFor(const QString& serverId, const QJsonObject& record) const;
  bool isOwner(const QString& userId, const QString& serverId) const;
  // How high the user stands: their role's position, the default role's without one.
  int rankOf(const QString& userId, const QString& serverId) const;
  // The refusal when the user may not act on what stands at `position`, or may not grant `bits`.
  std::optional<HttpResponse> refuseAbove(const QString& userId, const QString& serverId, int position) const;
  std::optional<HttpResponse> refuseGrant(const QString& userId, const QString& serverId, qint64 bits);

  QMap<QString, QJsonObject> roles_;                     // role id → role object
  QHash<QString, QSet<QString>> bans_;                   // server id → banned user ids
  QMap<QString, QJsonObject> webhooks_;                  // webhook id → webhook (with "token")
};

}  // namespace ostrim::dev
