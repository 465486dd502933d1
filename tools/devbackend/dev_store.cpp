/*
 * Finds and shapes the backend's JSON records and keeps an index of message ids per channel. The
 * methods ending in "For" fill in what depends on the viewer, on copies. The index is brought up
 * to date on demand: indexed_ remembers how many messages it covers, and reindex() rebuilds it
 * when that differs from messages.size(). Code that writes to messages directly is noticed only
 * through that count, so replacing a message has to go through addMessage.
 */
#include "dev_store.h"

#include <QUuid>

#include <algorithm>

namespace ostrim::dev {

namespace {

// Checks the records one by one, ignoring case, and returns the first match or an empty id. Pass a
// non-empty value: a record without the key reads as "" and would match an empty one.
QString lookup(const QMap<QString, QJsonObject>& users, const char* key, const QString& value) {
  for (auto it = users.cbegin(); it != users.cend(); ++it)
    if (it->value(QLatin1String(key)).toString().compare(value, Qt::CaseInsensitive) == 0) return it.key();
  return {};
}

// Sorts its own copy. Equal positions keep the order they came in, and a missing position counts
// as 0.
QList<QJsonObject> byPosition(QList<QJsonObject> list) {
  std::stable_sort(list.begin(), list.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value("position").toInt() < b.value("position").toInt();
  });
  return list;
}

}  // namespace

QString Store::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// One zone and a fixed number of digits make these strings sort as text in time order, which the
// message index, last_message_at and the server list depend on.
QString Store::isoTime(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

QString Store::userIdByEmail(const QString& email) const { return lookup(users, "email", email); }

QString Store::userIdByUsername(const QString& username) const { return lookup(users, "username", username); }

QStringList Store::serverIdsOf(const QString& userId) const {
  QStringList ids;
  for (auto it = members.cbegin(); it != members.cend(); ++it)
    if (it->contains(userId)) ids << it.key();
  return ids;
}

// Reads the channels as they are now, so a channel already deleted is not in the list.
QStringList Store::topicsOfServer(const QString& serverId) const {
  QStringList topics{"server:" + serverId};
  for (auto it = channels.cbegin(); it != channels.cend(); ++it)
    if (it->value("server_id").toString() == serverId) topics << "channel:" + it.key();
  return topics;
}

// An unknown server gives an empty object, without the two added fields.
QJsonObject Store::serverFor(const QString& serverId, const QString& viewerId) const {
  QJsonObject server = servers.value(serverId);
  if (server.isEmpty()) return server;
  const auto serverMembers = members.value(serverId);
  server.insert("is_member", serverMembers.contains(viewerId));
  server.insert("member_count", serverMembers.size());
  return server;
}

QJsonArray Store::categoriesOf(const QString& serverId) const {
  QList<QJsonObject> ownCategories;
  for (const QJsonObject& category : categories)
    if (category.value("server_id").toString() == serverId) ownCategories << category;
  QJsonArray result;
  // Taken by value because the channels are added to it. A channel whose category_id matches no
  // category of this server does not appear in the result.
  for (QJsonObject category : byPosition(ownCategories)) {
    QList<QJsonObject> grouped;
    for (const QJsonObject& channel : channels)
      if (channel.value("category_id").toString() == category.value("id").toString()) grouped << channel;
    QJsonArray nested;
    for (const QJsonObject& channel : byPosition(grouped)) nested.append(channel);
    category.insert("channels", nested);
    result.append(category);
  }
  return result;
}

QJsonObject Store::messageFor(const QString& messageId, const QString& viewerId) const {
  QJsonObject message = messages.value(messageId);
  if (message.isEmpty()) return message;
  QJsonArray reactions;
  for (const QJsonValue& value : message.value("reactions").toArray()) {
    QJsonObject reaction = value.toObject();
    // "reacted" is worked out per viewer from user_ids.
    reaction.insert("reacted", reaction.value("user_ids").toArray().contains(viewerId));
    reactions.append(reaction);
  }
  message.insert("reactions", reactions);
  const QString replyToId = message.value("reply_to_id").toString();
  // One level of nesting is what a message list shows; the replied-to message
  // keeps its own "reply_to_id" without the nested copy.
  if (!replyToId.isEmpty() && messages.contains(replyToId)) {
    QJsonObject replyTo = messages.value(replyToId);
    replyTo.insert("reply_to", QJsonValue::Null);
    message.insert("reply_to", replyTo);
  } else {
    // Also the case when the replied-to message has been removed; reply_to_id then still names it.
    message.insert("reply_to", QJsonValue::Null);
  }
  return message;
}

void Store::place(const QJsonObject& message) const {
  // Creates the list on a channel's first message. This method is const, so the index members have
  // to be mutable.
  std::vector<Placed>& placed = byChannel_[message.value("channel_id").toString()];
  // The running number records the order of placing, next to the time, for messages created in the
  // same millisecond.
  Placed entry{message.value("created_at").toString(), nextSequence_++, message.value("id").toString()};
  // Messages mostly come newest last: then this is an append.
  placed.insert(std::upper_bound(placed.begin(), placed.end(), entry), std::move(entry));
}

void Store::reindex() const {
  // Equal counts mean the index is taken as current; -1 never equals a size and so forces a
  // rebuild.
  if (indexed_ == messages.size()) return;
  byChannel_.clear();
  for (const QJsonObject& message : messages) place(message);
  indexed_ = messages.size();
}

// Newest first: the index is kept oldest first and read backwards. An unknown channel gives an
// empty list.
QStringList Store::messageIdsOf(const QString& channelId) const {
  reindex();
  const auto it = byChannel_.constFind(channelId);
  if (it == byChannel_.cend()) return {};
  QStringList ids;
  ids.reserve(qsizetype(it->size()));
  for (auto placed = it->crbegin(); placed != it->crend(); ++placed) ids << placed->id;
  return ids;
}

void Store::removeMessage(const QString& messageId) {
  // Must run before the message is taken out. The count is set to the new size at the end, which
  // would otherwise mark an outdated index as current.
  reindex();
  const QJsonObject message = messages.take(messageId);
  if (message.isEmpty()) return;
  const auto it = byChannel_.find(message.value("channel_id").toString());
  if (it != byChannel_.end())
    std::erase_if(*it, [&](const Placed& p) { return p.id == messageId; });
  indexed_ = messages.size();
}

// Drops the messages and the channel's whole index list together, so no single places need to be
// searched.
void Store::removeMessagesOf(const QString& channelId) {
  reindex();
  messages.removeIf([&](auto it) { return it.value().value("channel_id").toString() == channelId; });
  byChannel_.remove(channelId);
  indexed_ = messages.size();
}

void Store::addMessage(const QJsonObject& message) {
  const QString id = message.value("id").toString();
  reindex();
  // Has to be asked before the insert, after which the id is there in either case.
  const bool replaced = messages.contains(id);
  messages.insert(id, message);
  if (replaced) {
    // A replacement leaves the number of messages unchanged, so the count alone would not show
    // that the time or channel may have moved.
    indexed_ = -1;  // the id's old place goes with a fresh index
  } else {
    place(message);
    indexed_ = messages.size();
  }
  // Observers run once the message is stored and can be listed, but before the channel's
  // last_message fields change.
  for (const auto& observer : messageAdded) observer(message);
  // Looked up after the observers, so that nothing they do to channels can invalidate the
  // iterator.
  auto channel = channels.find(message.value("channel_id").toString());
  if (channel == channels.end()) return;
  const QString at = message.value("created_at").toString();
  // An older message added late does not displace a newer one, while at equal times the one added
  // last wins. A null last_message_at reads as "", which sorts before any time, so the first
  // message is taken.
  if (channel->value("last_message_at").toString() <= at) {
    channel->insert("last_message_id", id);
    channel->insert("last_message_at", at);
  }
}

}  // namespace ostrim::dev
