#pragma once

// Messages that the backend itself posts into channels on behalf of a bot (the dev agent,
// the GitHub integration), with the card metadata the client draws.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace ostrim::dev {

class RealtimeHub;
class Store;

// Who posts: bots are no accounts (they never sign in and are not counted as users); their
// messages carry the author's names themselves.
struct BotAuthor {
  QString id;
  QString username;
  QString displayName;
};

// Adds a message by `author` with `metadata` to the store and returns its id. With a hub,
// "new_message" goes out on the channel's topic.
QString postBotMessage(Store& store, RealtimeHub* realtime, const BotAuthor& author, const QString& channelId,
                       const QString& content, const QJsonObject& metadata,
                       const QDateTime& at = QDateTime::currentDateTimeUtc());

// Replaces a posted message's metadata and announces it with "message_updated".
void updateBotMessage(Store& store, RealtimeHub* realtime, const QString& messageId, const QJsonObject& metadata,
                      const QString& content = {});

// A member of the channel's server, or a participant of a direct conversation.
bool canSeeChannel(const Store& store, const QString& userId, const QString& channelId);

}  // namespace ostrim::dev
