#include "dev_notifications.h"

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_messages.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace ostrim::dev {

namespace {

const QString kChannelPrefix = QStringLiteral("channel:");

// The user names a text names as "@username", in lower case: an "@" that follows neither a
// word character nor another "@", and the whole run of word characters after it. Read once
// per message, so that a server of many members costs one look-up each.
QSet<QString> mentionedNames(const QString& text) {
  static const QRegularExpression at(QStringLiteral("(?<![\\w@])@(\\w+)"));
  QSet<QString> names;
  for (auto it = at.globalMatch(text); it.hasNext();) names.insert(it.next().captured(1).toLower());
  return names;
}

}  // namespace

NotificationsModule::NotificationsModule(DevContext& context) : DevModule(context) {
  published_ = QObject::connect(&ctx.realtime, &RealtimeHub::published, &ctx.realtime,
                                [this](const QString& topic, const QString& event, const QJsonObject& payload) {
                                  onPublished(topic, event, payload);
                                });
}

NotificationsModule::~NotificationsModule() { QObject::disconnect(published_); }

void NotificationsModule::setUnread(const QString& userId, const QString& channelId, int count) {
  unread_[channelId].insert(userId, count);
}

int NotificationsModule::unread(const QString& userId, const QString& channelId) const {
  return unread_.value(channelId).value(userId, 0);
}

bool NotificationsModule::canRead(const QString& userId, const QString& channelId) const {
  const auto channel = ctx.store.channels.constFind(channelId);
  if (channel == ctx.store.channels.cend()) return false;
  const QJsonValue server = channel->value("server_id");
  if (server.isString()) return ctx.store.members.value(server.toString()).contains(userId);
  return ctx.store.recipients.value(channelId).contains(userId);
}

QJsonObject NotificationsModule::person(const QString& userId) const {
  const QJsonObject user = ctx.store.users.value(userId);
  return {{"id", userId},
          {"username", user.value("username")},
          {"display_name", user.value("display_name")},
          {"avatar_url", user.value("avatar_url")}};
}

void NotificationsModule::markRead(const QString& userId, const QString& channelId, const QString& messageId) {
  acknowledged_[userId].insert(channelId, messageId);
  int newer = 0;
  for (const QString& id : ctx.module<MessagesModule>().channelMessageIds(channelId)) {
    if (id == messageId) break;
    if (ctx.store.messages.value(id).value("author_id").toString() != userId) ++newer;
  }
  unread_[channelId].insert(userId, newer);
}

void NotificationsModule::onPublished(const QString& topic, const QString& event, const QJsonObject& message) {
  if (event != u"new_message" || !topic.startsWith(kChannelPrefix)) return;
  const QString channelId = topic.mid(kChannelPrefix.size());
  const QJsonObject channel = ctx.store.channels.value(channelId);
  if (channel.isEmpty()) return;
  const QString authorId = message.value("author_id").toString();
  const QString messageId = message.value("id").toString();
  const QJsonValue server = channel.value("server_id");
  if (server.isString()) {
    const QString serverId = server.toString();
    const QString content = message.value("content").toString();
    const QString author = ctx.store.users.value(authorId).value("display_name").toString();
    const QSet<QString> named = mentionedNames(content);
    const auto serverMembers = ctx.store.members.value(serverId);
    QHash<QString, int>& counts = unread_[channelId];
    const QString who = author.isEmpty() ? QStringLiteral("Someone") : author;
    for (auto it = serverMembers.keyBegin(); it != serverMembers.keyEnd(); ++it) {
      const QString& member = *it;
      if (member == authorId) continue;
      ++counts[member];
      if (named.isEmpty() || !named.contains(ctx.store.users.value(member).value("username").toString().toLower()))
        continue;
      ctx.realtime.publish("user:" + member, "mention",
                           {{"channel_id", channelId},
                            {"server_id", serverId},
                            {"message_id", messageId},
                            {"author", person(authorId)},
                            {"message", who + " mentioned you in #" + channel.value("name").toString()}});
    }
    ctx.realtime.publish("server:" + serverId, "channel_activity",
                         {{"channel_id", channelId}, {"server_id", serverId}, {"author_id", authorId}, {"message_id", messageId}});
    return;
  }
  // The direct-message module tells the other people of the message ("new_dm_message");
  // here it only counts as unread for them.
  for (const QString& participant : ctx.store.recipients.value(channelId)) {
    if (participant == authorId) continue;
    ++unread_[channelId][participant];
  }
}

void NotificationsModule::addRoutes(Router& router) {
  router.add("GET", "/api/channels/unread", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    if (unreadAnswer_) return HttpResponse::json(QJsonObject{{"unread", *unreadAnswer_}});
    const QStringList ids =
        request.query.queryItemValue("channel_ids", QUrl::FullyDecoded).split(',', Qt::SkipEmptyParts);
    QJsonObject unread;
    // Channels the viewer may not read are left out, as unknown ones are.
    for (const QString& id : ids)
      if (canRead(viewer, id)) unread.insert(id, this->unread(viewer, id));
    return HttpResponse::json(QJsonObject{{"unread", unread}});
  });
}

std::unique_ptr<DevModule> makeNotificationsModule(DevContext& context) {
  return std::make_unique<NotificationsModule>(context);
}

}  // namespace ostrim::dev
