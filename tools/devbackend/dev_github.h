#pragma once

// The GitHub link as far as creating a server needs it: whether the user linked an account,
// the linked account's repositories, and binding a repository to a server's channel.

#include "dev_module.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace ostrim::dev {

class GitHubModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;

  // Fixtures: link an account with these repositories ("owner/name"), or unlink it.
  void link(const QString& userId, const QStringList& repositories);
  void unlink(const QString& userId) { linked_.remove(userId); }
  // Every binding made, in order: {"id", "server_id", "channel_id", "repo_owner", "repo_name"}.
  QList<QJsonObject> bindings() const { return bindings_; }

 private:
  QHash<QString, QStringList> linked_;  // user id → repositories
  QList<QJsonObject> bindings_;
};

}  // namespace ostrim::dev
