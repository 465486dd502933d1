#pragma once

// Members, roles, role assignment, kicks, bans, webhooks, and renaming or deleting a server.
// Rights: the owner may do everything; another member holds the bits of the server's
// default role and of the role given to them, and the administrator bit grants every other.

#include "dev_module.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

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

  bool may(const QString& userId, const QString& serverId, qint64 permission);
  bool isBanned(const QString& serverId, const QString& userId) const {
    return bans_.value(serverId).contains(userId);
  }
  int webhookCount(const QString& serverId) const;

 private:
  QJsonObject memberFor(const QString& serverId, const QJsonObject& record) const;

  QMap<QString, QJsonObject> roles_;                     // role id → role object
  QHash<QString, QSet<QString>> bans_;                   // server id → banned user ids
  QMap<QString, QJsonObject> webhooks_;                  // webhook id → webhook (with "token")
};

}  // namespace ostrim::dev
