/*
 * Fills a backend's store with one crowded server, a number of further servers and one message
 * with many reactions, around a single user. Servers, the channel and the message are made through
 * the backend's modules, while the members are written straight into the store. The crowd's server
 * and channel come first because the members and the message need their ids. A part whose count is
 * zero is skipped.
 */
#include "scale_seed.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "dev_backend.h"
#include "dev_messages.h"
#include "dev_servers.h"
#include "dev_store.h"

namespace ostrim::dev {

ScaleSeeded seedScale(DevBackend& backend, const QString& userId, const ScaleSeed& scale) {
  ScaleSeeded seeded;
  Store& store = backend.store();
  auto& servers = backend.module<ServersModule>();
  // The reacted message needs a channel too, so asking for reactions alone also makes this server,
  // without the extra members.
  if (scale.members > 0 || scale.reactions > 0) {
    seeded.crowdServerId = servers.addServer(userId, QStringLiteral("Crowd"));
    const QString category = servers.addCategory(seeded.crowdServerId, QStringLiteral("Text"));
    seeded.crowdChannelId = servers.addChannel(seeded.crowdServerId, category, QStringLiteral("general"));
  }
  const QString now = Store::isoTime(QDateTime::currentDateTimeUtc());
  // Each member needs an entry in both tables under the same id: the user itself, and the
  // membership that refers to it. Of 12 members, numbers 5 and 10 get status 1.
  for (int i = 1; i <= scale.members; ++i) {
    const QString id = Store::newId();
    const QString name = QStringLiteral("member%1").arg(i);
    store.users.insert(id, QJsonObject{{"id", id},
                                       {"username", name},
                                       {"email", name + QStringLiteral("@crowd.ostrim.dev")},
                                       {"display_name", QStringLiteral("Member %1").arg(i)},
                                       {"avatar_url", QJsonValue::Null},
                                       {"status_text", QJsonValue::Null},
                                       {"status", i % 5 == 0 ? 1 : 0},
                                       {"last_seen_at", QJsonValue::Null},
                                       {"created_at", now}});
    store.members[seeded.crowdServerId].insert(id, {{"user_id", id}, {"nickname", QJsonValue::Null}, {"role_id", QJsonValue::Null}, {"joined_at", now}});
  }
  for (int i = 1; i <= scale.servers; ++i) {
    seeded.serverIds << servers.addServer(userId, QStringLiteral("Server %1").arg(i));
  }
  if (scale.reactions > 0) {
    QJsonArray reactions;
    for (int i = 0; i < scale.reactions; ++i) {
      // Emoji from a block of pictographs, each with a number: as many distinct texts as asked.
      const char32_t glyph = char32_t(0x1F300 + i % 700);
      // The number keeps the texts distinct once the glyphs repeat: i = 0 and i = 700 share a
      // glyph but end in 0 and 1. Counts run from 1 to 9 in turn, so i = 700 gets 8, and no user
      // ids stand behind them.
      reactions.append(QJsonObject{{"emoji", QString::fromUcs4(&glyph, 1) + QString::number(i / 700)},
                                   {"count", 1 + i % 9},
                                   {"user_ids", QJsonArray{}}});
    }
    seeded.reactedMessageId = backend.module<MessagesModule>().addMessage(
        seeded.crowdChannelId, userId, QStringLiteral("Reactions"), 0, {{"reactions", reactions}});
  }
  return seeded;
}

}  // namespace ostrim::dev
