#pragma once

// Friends, friend requests and blocks ("/api/friends/..."), and the user search
// ("/api/users/search") that shows how each hit relates to the viewer. A request reaches
// the addressee as "friend_request", an acceptance the requester as "friend_accepted",
// each on that user's own topic. A block, either way round, also ends direct messages
// between the two.

#include "dev_http.h"
#include "dev_module.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace ostrim::dev {

class FriendsModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;

  // Fixtures, without realtime events. Each returns the friendship's id.
  QString befriend(const QString& userA, const QString& userB, const QDateTime& since = QDateTime::currentDateTimeUtc());
  QString addRequest(const QString& from, const QString& to, const QDateTime& sentAt = QDateTime::currentDateTimeUtc());
  void addBlock(const QString& blocker, const QString& blocked);

  // "none", "friends", "pending_outgoing" (the viewer asked) or "pending_incoming".
  QString relation(const QString& viewer, const QString& other) const;
  // The refusal of a direct message from `sender` to `recipient` when one blocked the other.
  std::optional<HttpResponse> refuseDirectMessage(const QString& sender, const QString& recipient) const;

 private:
  struct Friendship {
    QString id;
    QString requester;
    QString addressee;
    bool accepted = false;
    QDateTime sentAt;
    QDateTime since;
  };

  // The friendship or request between two users, either way round; nullptr when none.
  const Friendship* between(const QString& a, const QString& b) const;
  void forgetBetween(const QString& a, const QString& b);
  bool blocks(const QString& blocker, const QString& blocked) const;
  QJsonObject person(const QString& userId) const;
  int mutualServers(const QString& a, const QString& b) const;

  QMap<QString, Friendship> friendships_;               // id → friendship or request
  QMap<QString, QMap<QString, QDateTime>> blocked_;     // blocker → blocked user → since
};

}  // namespace ostrim::dev
