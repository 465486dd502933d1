#pragma once

// GitHub as the backend relays it: the account link (a local page stands in for GitHub's
// browser sign-in; one demo token is accepted, one refused, one already linked elsewhere),
// repository bindings of servers with their re-sync, open pull requests with their files
// and patches, reviews, AI summaries and the AI change proposal. The repositories live
// here; nothing talks to GitHub.

#include "dev_module.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace ostrim::dev {

class GitHubReposModule : public DevModule {
 public:
  using DevModule::DevModule;

  static constexpr const char* kAcceptedToken = "ghp_demoAcceptedToken0000000000000000000";
  static constexpr const char* kRefusedToken = "ghp_demoRefusedToken00000000000000000000";
  static constexpr const char* kTakenToken = "ghp_demoTakenToken0000000000000000000000";

  void addRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;

  // Fixtures.
  void link(const QString& userId, const QString& login) { logins_.insert(userId, login); }
  // Links an account whose repositories ("owner/name") are these, as GET "/github/repos" lists them.
  void linkWithRepositories(const QString& userId, const QStringList& repositories) {
    if (!logins_.contains(userId)) logins_.insert(userId, QStringLiteral("octocat"));
    accountRepos_.insert(userId, repositories);
  }
  void unlink(const QString& userId) {
    logins_.remove(userId);
    accountRepos_.remove(userId);
  }
  // Every binding made through POST "/github/webhooks", in order:
  // {"id", "server_id", "channel_id", "repo_owner", "repo_name", "registration"}.
  QList<QJsonObject> webhookRegistrations() const { return registrations_; }
  bool isLinked(const QString& userId) const { return logins_.contains(userId); }
  QString loginOf(const QString& userId) const { return logins_.value(userId); }
  // A binding {"id", "repo", "channel_id", "events"} of a server; returns its id.
  QString bind(const QString& serverId, const QString& repo, const QString& channelId, const QStringList& events);
  QJsonArray bindingsOf(const QString& serverId) const { return bindings_.value(serverId); }
  // A repository "owner/name" with its open pull requests (GitHub's shape: "number",
  // "title", "draft", "user" {"login"}, "head" {"ref"}, "base" {"ref"}, "body") and the
  // changed files of each.
  void addRepository(const QString& fullName);
  void addPull(const QString& fullName, const QJsonObject& pull, const QJsonArray& files);
  void removePull(const QString& fullName, int number);
  QJsonArray pullsOf(const QString& fullName) const { return repos_.value(fullName).pulls; }
  // Every review submitted, in order: {"repo", "number", "event", "body", "user_id"}.
  QList<QJsonObject> reviews() const { return reviews_; }
  // Whether sign-in pages were served with this state (the browser opened the address).
  bool signInPageServed() const { return signInPages_ > 0; }

  // Whether the user is a member of a server that the repository ("owner/name") is bound to:
  // only they read its pull requests, review them and ask for their summaries.
  bool mayRead(const QString& userId, const QString& fullName) const;

 private:
  struct Repository {
    QJsonArray pulls;
    QHash<int, QJsonArray> files;
  };
  QHash<QString, QString> logins_;        // user id → GitHub login
  QHash<QString, QStringList> accountRepos_;  // user id → the linked account's repositories
  QList<QJsonObject> registrations_;
  QHash<QString, QString> signInStates_;  // sign-in state → user id
  QMap<QString, QJsonArray> bindings_;    // server id → bindings
  QMap<QString, Repository> repos_;       // "owner/name" → repository
  QList<QJsonObject> reviews_;
  int signInPages_ = 0;
};

}  // namespace ostrim::dev
