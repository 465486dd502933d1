#pragma once

// What the other modules' changes mean for each user's notifications. A message published
// as "new_message" on a channel's topic raises the unread count of everyone else who may
// read it and tells them: "channel_activity" on the server's topic for a server channel
// (with "mention" on the topic of each member named as "@username"), "new_dm_message" on
// each other participant's own topic for a direct message. "/api/channels/unread" answers
// those counts; joining a channel's topic (opening the channel) reads it.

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
  void joined(const QString& userId, const QString& topic, const SendToJoiner& send) override;

  // Fixtures.
  void setUnread(const QString& userId, const QString& channelId, int count);
  int unread(const QString& userId, const QString& channelId) const;
  // Answers "/channels/unread" with exactly this "unread" map from now on, whatever is asked.
  void answerUnreadWith(const QJsonObject& unread) { unreadAnswer_ = unread; }

 private:
  void onPublished(const QString& topic, const QString& event, const QJsonObject& payload);
  bool canRead(const QString& userId, const QString& channelId) const;
  QJsonObject person(const QString& userId) const;

  QMetaObject::Connection published_;
  QHash<QString, QHash<QString, int>> unread_;  // user id → channel id → count
  std::optional<QJsonObject> unreadAnswer_;
};

}  // namespace ostrim::dev
