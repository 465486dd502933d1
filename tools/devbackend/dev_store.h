#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <tuple>
#include <vector>

namespace ostrim::dev {

// The backend's data, held as the JSON objects that go over the wire (snake_case
// keys). Values that depend on who is asking are filled in when served:
// a server's "is_member" and "member_count", a category's "channels", a message's
// "reply_to" and each reaction's "reacted".
class Store {
 public:
  QMap<QString, QJsonObject> users;       // id → user object (with "email")
  QMap<QString, QJsonObject> servers;     // id → server object
  QMap<QString, QJsonObject> categories;  // id → category object without "channels"
  QMap<QString, QJsonObject> channels;    // id → channel object
  QMap<QString, QJsonObject> messages;    // id → message; reactions carry "count" and "user_ids"
  // server id → user id → {"user_id", "nickname", "role_id", "joined_at"}
  QMap<QString, QMap<QString, QJsonObject>> members;
  // dm and groupDm channel id → the user ids taking part
  QMap<QString, QStringList> recipients;

  static QString newId();
  static QString isoTime(const QDateTime& time);  // "2024-05-01T12:00:00.000Z"

  QString userIdByEmail(const QString& email) const;        // letter case ignored
  QString userIdByUsername(const QString& username) const;  // letter case ignored
  QStringList serverIdsOf(const QString& userId) const;
  // The realtime topics that belong to a server: its own and each of its channels'.
  QStringList topicsOfServer(const QString& serverId) const;

  QJsonObject serverFor(const QString& serverId, const QString& viewerId) const;
  QJsonArray categoriesOf(const QString& serverId) const;  // by position, channels nested by position
  QJsonObject messageFor(const QString& messageId, const QString& viewerId) const;

  // Keeps the channel's "last_message_id" and "last_message_at" in step.
  void addMessage(const QJsonObject& message);
  void removeMessage(const QString& messageId);
  void removeMessagesOf(const QString& channelId);
  // The ids of the channel's messages, newest first: by "created_at", then by the order they
  // were added in. Read from an index by channel, so a page costs the channel's messages
  // rather than everyone's.
  QStringList messageIdsOf(const QString& channelId) const;

  // Direct messages: told of every message added, whoever adds it, so the people in a
  // conversation hear of its new messages ("new_dm_message").
  std::vector<std::function<void(const QJsonObject& message)>> messageAdded;
  // Steam and game rooms: user id → the linked Steam account ("steam_id64", "persona_name",
  // "avatar_url", "profile_url").
  QMap<QString, QJsonObject> steamLinks;

 private:
  struct Placed {
    QString at;  // "created_at"
    qint64 sequence;
    QString id;
    bool operator<(const Placed& other) const {
      return std::tie(at, sequence, id) < std::tie(other.at, other.sequence, other.id);
    }
  };
  void place(const QJsonObject& message) const;
  // Rebuilt when `messages` was changed without addMessage() or removeMessage().
  void reindex() const;

  mutable QHash<QString, std::vector<Placed>> byChannel_;  // channel id → its messages, oldest first
  mutable qsizetype indexed_ = 0;                          // how many messages the index holds
  mutable qint64 nextSequence_ = 1;
};

}  // namespace ostrim::dev
