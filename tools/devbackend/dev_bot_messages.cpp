/*
 * Writes bot messages into the store, edits them later and, when given a hub, announces both on
 * the channel's topic. The store is changed first and the event is then built from it by
 * messageFor(), so subscribers receive the stored state. The visibility check is separate and only
 * reads.
 */
#include "dev_bot_messages.h"

#include <QJsonArray>

#include "dev_realtime.h"
#include "dev_store.h"

namespace ostrim::dev {

QString postBotMessage(Store& store, RealtimeHub* realtime, const BotAuthor& author, const QString& channelId,
                       const QString& content, const QJsonObject& metadata, const QDateTime& at) {
  const QString id = Store::newId();
  store.addMessage({{"id", id},
                    {"channel_id", channelId},
                    {"author_id", author.id},
                    {"content", content},
                    {"type", "defaultMsg"},
                    {"reply_to_id", QJsonValue::Null},
                    {"attachments", QJsonArray{}},
                    {"reactions", QJsonArray{}},
                    {"pinned", false},
                    {"edited_at", QJsonValue::Null},
                    {"created_at", Store::isoTime(at)},
                    {"author_username", author.username},
                    {"author_display_name", author.displayName},
                    {"author_avatar_url", QJsonValue::Null},
                    {"metadata", metadata}});
  // The viewer is left empty because one payload goes to every subscriber.
  if (realtime) realtime->publish("channel:" + channelId, "new_message", store.messageFor(id, {}));
  return id;
}

void updateBotMessage(Store& store, RealtimeHub* realtime, const QString& messageId, const QJsonObject& metadata,
                      const QString& content) {
  auto it = store.messages.find(messageId);
  // An unknown id changes nothing and announces nothing.
  if (it == store.messages.end()) return;
  it->insert("metadata", metadata);
  // Empty content means "keep the text", so this call cannot blank a message.
  if (!content.isEmpty()) it->insert("content", content);
  if (realtime)
    realtime->publish("channel:" + it->value("channel_id").toString(), "message_updated", store.messageFor(messageId, {}));
}

bool canSeeChannel(const Store& store, const QString& userId, const QString& channelId) {
  const QJsonObject channel = store.channels.value(channelId);
  if (channel.isEmpty()) return false;
  const QString serverId = channel.value("server_id").toString();
  // A null server_id reads as an empty string, which sends direct conversations on to the
  // recipients check.
  if (!serverId.isEmpty()) return store.members.value(serverId).contains(userId);
  return store.recipients.value(channelId).contains(userId);
}

}  // namespace ostrim::dev
