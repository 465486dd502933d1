#pragma once

// Servers and channels: the server list, creating and joining servers (never while banned),
// leaving them, the channel lists with creating, renaming and deleting channels (for whoever
// may manage channels), and who may join which "server:" and "channel:" topic; a membership
// that ends takes the user's joins of those topics with it.

#include "dev_module.h"

#include <QJsonArray>
#include <QString>

namespace ostrim::dev {

class ServersModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;
  std::optional<QString> refuseJoin(const QString& userId, const QString& topic) override;

  // Fixtures. Each returns the new id.
  QString addServer(const QString& ownerId, const QString& name, const QString& inviteCode = {});
  void addMember(const QString& serverId, const QString& userId);
  // Ends a membership (a leave, a kick, a ban): the user's sockets leave the server's topics
  // and the agent sessions the user started there end.
  void removeMember(const QString& serverId, const QString& userId);
  QString addCategory(const QString& serverId, const QString& name);
  QString addChannel(const QString& serverId, const QString& categoryId, const QString& name,
                     const QString& type = QStringLiteral("text"));
  // The count a channel's record carries for one viewer (kept with the notifications, which
  // keep what each user has read).
  void setUnread(const QString& userId, const QString& channelId, int count);

  // Whether the user may see the channel: a member of its server, or taking part in it.
  bool canSee(const QString& userId, const QString& channelId) const;
  bool isMember(const QString& userId, const QString& serverId) const;

 private:
  bool mayManageChannels(const QString& userId, const QString& serverId) const;
  QJsonArray categoriesFor(const QString& serverId, const QString& viewerId) const;
  void seedTemplate(const QString& serverId, const QString& templateKey, bool withRepository);
  QString uniqueInviteCode() const;
};

}  // namespace ostrim::dev
