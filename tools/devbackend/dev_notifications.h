#pragma once

// What the other modules' changes mean for each user's notifications, and the one account
// of what each user has read. A message published as "new_message" on a channel's topic
// raises the unread count of everyone else who may read it and tells them:
// "channel_activity" on the server's topic for a server channel (with "mention" on the topic
// of each member named as "@username"), "new_dm_message" on each other participant's own
// topic for a direct message. An acknowledgement (POST "/channels/<id>/ack") leaves unread
// only what is newer than the acknowledged message. "/api/channels/unread" and the channel
// lists' "unread_count" answer from this account.

#include "dev_module.h"

#include <QHash>
#include <QJsonObject>
#include <QMetaObject>
#include <QString>

#include <optional>

namespace ostrim::dev {

class NotificationsModule : public DevModule {
 public:
  explicit NotificationsModule(DevContext& context);
  ~NotificationsModule() override;

  void addRoutes(Router& router) override;

  // The user has read the channel up to this message of it: what others wrote after it
  // stays unread.
  void markRead(const QString& userId, const QString& channelId, const QString& messageId);
  // The message the user last acknowledged in the channel, if any.
  QString acknowledged(const QString& userId, const QString& channelId) const {
    return acknowledged_.value(userId).value(channelId);
  }
  int unread(const QString& userId, const QString& channelId) const;

  // Fixtures.
  void setUnread(const QString& userId, const QString& channelId, int count);
  // Answers "/channels/unread" with exactly this "unread" map from now on, whatever is asked.
  void answerUnreadWith(const QJsonObject& unread) { unreadAnswer_ = unread; }

 private:
  void onPublished(const QString& topic, const QString& event, const QJsonObject& payload);
  bool canRead(const QString& userId, const QString& channelId) const;
  QJsonObject person(const QString& userId) const;

  QMetaObject::Connection published_;
  // channel id → user id → count: a post raises one channel's counts for all its readers
  QHash<QString, QHash<QString, int>> unread_;
  QHash<QString, QHash<QString, QString>> acknowledged_;  // user id → channel id → message id
  std::optional<QJsonObject> unreadAnswer_;
};

}  // namespace ostrim::dev
