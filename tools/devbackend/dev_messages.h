#pragma once

// Messages of channels and direct conversations: pages ("before", "has_more"), sending with
// the client's nonce echoed back, edits and deletions by their author only, reactions,
// acknowledgements, search, "/ai/ask", the servers' slash commands and the posts to webhook
// addresses. Every change goes out on the channel's topic; only those who may see a channel
// read or write in it, and nobody writes to someone who blocked them or whom they blocked.

#include "dev_module.h"

#include <QHash>
#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace ostrim::dev {

class MessagesModule : public DevModule {
 public:
  using DevModule::DevModule;

  static constexpr int kDefaultLimit = 50;
  static constexpr int kMaxLimit = 100;
  static constexpr int kMaxContentLength = 4000;

  void addRoutes(Router& router) override;
  void addTestRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;

  // Fixtures. Each returns the new message's id; `minutesAgo` dates it in the past.
  QString addMessage(const QString& channelId, const QString& authorId, const QString& content, int minutesAgo = 0,
                     const QJsonObject& extra = {});
  // `count` messages by `authorId`, numbered from 1 (oldest) in their content.
  QStringList addHistory(const QString& channelId, const QString& authorId, int count, const QString& prefix = {});

  // After `count` more "new_message" events every socket is dropped, once: a client sees
  // its connection break in the middle of a burst.
  void dropSocketsAfterMessages(int count) { dropAfter_ = count; }

  // The ids of the channel's messages, newest first.
  QStringList channelMessageIds(const QString& channelId) const;

 private:
  QJsonObject create(const QString& channelId, const QString& authorId, const QString& content,
                     const QJsonValue& replyToId, const QJsonValue& nonce, const QString& type, const QDateTime& at,
                     const QJsonObject& extra = {});
  void announceNew(const QJsonObject& message);

  int dropAfter_ = -1;
};

}  // namespace ostrim::dev
