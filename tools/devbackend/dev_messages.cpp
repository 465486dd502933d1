#include "dev_messages.h"

#include "demo_seed.h"
#include "dev_auth.h"
#include "dev_bot_messages.h"
#include "dev_friends.h"
#include "dev_http.h"
#include "dev_members.h"
#include "dev_notifications.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <algorithm>

namespace ostrim::dev {

namespace {

const BotAuthor kAssistant{QStringLiteral("ostrim-ai"), QStringLiteral("ostrim-ai"), QStringLiteral("Ostrim AI")};
const BotAuthor kSystem{QStringLiteral("ostrim-system"), QStringLiteral("ostrim"), QStringLiteral("Ostrim")};

HttpResponse unauthorized() { return HttpResponse::error(401, "Unauthorized"); }

// Why a text cannot be a message's content, or nothing.
std::optional<QString> contentError(const QJsonValue& content) {
  if (!content.isString() || content.toString().trimmed().isEmpty()) return QStringLiteral("can't be blank");
  if (content.toString().size() > MessagesModule::kMaxContentLength)
    return QStringLiteral("should be at most 4000 character(s)");
  return std::nullopt;
}

HttpResponse invalidContent(const QString& what, const QString& error) {
  return HttpResponse::error(422, what, {{"content", QJsonArray{error}}});
}

}  // namespace

QStringList MessagesModule::channelMessageIds(const QString& channelId) const {
  return ctx.store.messageIdsOf(channelId);
}

QJsonObject MessagesModule::create(const QString& channelId, const QString& authorId, const QString& content,
                                   const QJsonValue& replyToId, const QJsonValue& nonce, const QString& type,
                                   const QDateTime& at, const QJsonObject& extra) {
  const QJsonObject user = ctx.store.users.value(authorId);
  const QString id = Store::newId();
  QJsonObject message{{"id", id},
                      {"channel_id", channelId},
                      {"author_id", authorId},
                      {"content", content},
                      {"type", type},
                      {"reply_to_id", replyToId.isString() ? replyToId : QJsonValue(QJsonValue::Null)},
                      {"attachments", QJsonArray{}},
                      {"reactions", QJsonArray{}},
                      {"pinned", false},
                      {"edited_at", QJsonValue::Null},
                      {"created_at", Store::isoTime(at)},
                      {"author_username", user.value("username")},
                      {"author_display_name", user.value("display_name")},
                      {"author_avatar_url", user.value("avatar_url")},
                      {"nonce", nonce.isString() ? nonce : QJsonValue(QJsonValue::Null)},
                      {"metadata", QJsonValue::Null}};
  for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) message.insert(it.key(), it.value());
  ctx.store.addMessage(message);
  return message;
}

QString MessagesModule::addMessage(const QString& channelId, const QString& authorId, const QString& content,
                                   int minutesAgo, const QJsonObject& extra) {
  const QString type = extra.value("reply_to_id").isString() ? QStringLiteral("reply") : QStringLiteral("defaultMsg");
  return create(channelId, authorId, content, extra.value("reply_to_id"), QJsonValue::Null, type,
                QDateTime::currentDateTimeUtc().addSecs(-60LL * minutesAgo), extra)
      .value("id")
      .toString();
}

QStringList MessagesModule::addHistory(const QString& channelId, const QString& authorId, int count,
                                       const QString& prefix) {
  QStringList ids;
  const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60LL * (count + 10));
  for (int i = 1; i <= count; ++i)
    ids << create(channelId, authorId, prefix + QStringLiteral("Message %1").arg(i), QJsonValue::Null,
                  QJsonValue::Null, QStringLiteral("defaultMsg"), start.addSecs(60LL * i))
               .value("id")
               .toString();
  return ids;
}

void MessagesModule::announceNew(const QJsonObject& message) {
  const QString id = message.value("id").toString();
  const QString channelId = message.value("channel_id").toString();
  ctx.realtime.publish("channel:" + channelId, "new_message", ctx.store.messageFor(id, {}));

  // Those who do not have the channel open learn of it from the notifications module
  // ("channel_activity" on the server's topic) and the direct-message module ("new_dm_message"
  // on their own), which both follow every new message.

  if (dropAfter_ > 0 && --dropAfter_ == 0) {
    dropAfter_ = -1;
    ctx.realtime.dropAll();
  }
}

void MessagesModule::addRoutes(Router& router) {
  Store& store = ctx.store;

  // The channel of a request's first "*", when the viewer may see it; otherwise the answer to give.
  auto visibleChannel = [this, &store](const HttpRequest& request, QString* viewerOut) -> std::optional<HttpResponse> {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString channelId = request.params.value(0);
    if (!store.channels.contains(channelId)) return HttpResponse::error(404, "Channel not found");
    if (!canSeeChannel(store, viewer, channelId)) return HttpResponse::error(403, "You are not a member of this channel.");
    *viewerOut = viewer;
    return std::nullopt;
  };
  // The message of a request's first "*" in a channel the viewer may see.
  auto visibleMessage = [this, &store](const HttpRequest& request, QString* viewerOut) -> std::optional<HttpResponse> {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QJsonObject message = store.messages.value(request.params.value(0));
    if (message.isEmpty() || !canSeeChannel(store, viewer, message.value("channel_id").toString()))
      return HttpResponse::error(404, "Message not found");
    *viewerOut = viewer;
    return std::nullopt;
  };

  router.add("GET", "/api/channels/*/messages", [this, &store, visibleChannel](const HttpRequest& request) {
    QString viewer;
    if (auto refused = visibleChannel(request, &viewer)) return *refused;
    bool ok = false;
    int limit = request.query.queryItemValue("limit").toInt(&ok);
    if (!ok || limit <= 0) limit = kDefaultLimit;
    limit = std::min(limit, kMaxLimit);
    const QStringList ids = channelMessageIds(request.params.value(0));
    qsizetype start = 0;
    if (request.query.hasQueryItem("before")) {
      const qsizetype at = ids.indexOf(request.query.queryItemValue("before", QUrl::FullyDecoded));
      if (at < 0) return HttpResponse::error(400, "\"before\" names no message of this channel.");
      start = at + 1;
    }
    QJsonArray page;
    for (qsizetype i = start; i < ids.size() && i < start + limit; ++i) page.append(store.messageFor(ids[i], viewer));
    return HttpResponse::json(QJsonObject{{"messages", page}, {"has_more", start + limit < ids.size()}});
  });

  router.add("POST", "/api/channels/*/messages", [this, &store, visibleChannel](const HttpRequest& request) {
    QString viewer;
    if (auto refused = visibleChannel(request, &viewer)) return *refused;
    const QString channelId = request.params.value(0);
    if (store.channels.value(channelId).value("type").toString() == u"dm") {
      for (const QString& other : store.recipients.value(channelId))
        if (other != viewer)
          if (auto refused = ctx.module<FriendsModule>().refuseDirectMessage(viewer, other)) return *refused;
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    if (const auto error = contentError(body.value("content")))
      return invalidContent("The message could not be sent.", *error);
    const QJsonValue replyTo = body.value("reply_to_id");
    if (!replyTo.isUndefined() && !replyTo.isNull()) {
      if (!replyTo.isString() || store.messages.value(replyTo.toString()).value("channel_id").toString() != channelId)
        return HttpResponse::error(422, "The message could not be sent.", {{"reply_to_id", QJsonArray{"is invalid"}}});
    }
    const QString type = replyTo.isString() ? QStringLiteral("reply") : QStringLiteral("defaultMsg");
    const QJsonObject message = create(channelId, viewer, body.value("content").toString(), replyTo, body.value("nonce"),
                                       type, QDateTime::currentDateTimeUtc());
    const QString id = message.value("id").toString();
    // The event goes out on another connection than the answer: a client may see either first.
    const QJsonObject answer = store.messageFor(id, viewer);
    announceNew(message);
    return HttpResponse::json(answer, 201);
  });

  // What an outside program posts to a webhook's address: a message in the webhook's channel
  // under the webhook's own name. The address itself is the credential.
  router.add("POST", "/api/webhooks/*/*", [this, &store](const HttpRequest& request) {
    const auto webhook = ctx.module<MembersModule>().webhookFor(request.params.value(0), request.params.value(1));
    const QString channelId = webhook ? webhook->value("channel_id").toString() : QString();
    if (!store.channels.contains(channelId)) return HttpResponse::error(404, "Unknown webhook");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    if (const auto error = contentError(body.value("content")))
      return invalidContent("The message could not be sent.", *error);
    const QString name = webhook->value("name").toString();
    announceNew(create(channelId, webhook->value("id").toString(), body.value("content").toString(), QJsonValue::Null,
                       QJsonValue::Null, QStringLiteral("defaultMsg"), QDateTime::currentDateTimeUtc(),
                       {{"author_username", name}, {"author_display_name", name}, {"author_avatar_url", QJsonValue::Null}}));
    return HttpResponse::empty(204);
  });

  router.add("GET", "/api/channels/*/messages/search", [this, &store, visibleChannel](const HttpRequest& request) {
    QString viewer;
    if (auto refused = visibleChannel(request, &viewer)) return *refused;
    const QString query = request.query.queryItemValue("q", QUrl::FullyDecoded).trimmed();
    if (query.isEmpty()) return HttpResponse::error(422, "A search needs a query.", {{"q", QJsonArray{"can't be blank"}}});
    QJsonArray hits;
    for (const QString& id : channelMessageIds(request.params.value(0))) {
      if (store.messages.value(id).value("content").toString().contains(query, Qt::CaseInsensitive))
        hits.append(store.messageFor(id, viewer));
      if (hits.size() >= 25) break;
    }
    return HttpResponse::json(QJsonObject{{"messages", hits}});
  });

  router.add("POST", "/api/channels/*/ack", [this, &store, visibleChannel](const HttpRequest& request) {
    QString viewer;
    if (auto refused = visibleChannel(request, &viewer)) return *refused;
    const QString channelId = request.params.value(0);
    const QString id = request.jsonObject().value_or(QJsonObject{}).value("last_message_id").toString();
    if (store.messages.value(id).value("channel_id").toString() != channelId)
      return HttpResponse::error(422, "Nothing to acknowledge.", {{"last_message_id", QJsonArray{"is invalid"}}});
    ctx.module<NotificationsModule>().markRead(viewer, channelId, id);
    return HttpResponse::empty(204);
  });

  router.add("PATCH", "/api/messages/*", [this, &store, visibleMessage](const HttpRequest& request) {
    QString viewer;
    if (auto refused = visibleMessage(request, &viewer)) return *refused;
    const QString id = request.params.value(0);
    QJsonObject& message = store.messages[id];
    if (message.value("author_id").toString() != viewer)
      return HttpResponse::error(403, "You can only edit your own messages.");
    const QJsonValue content = request.jsonObject().value_or(QJsonObject{}).value("content");
    if (const auto error = contentError(content)) return invalidContent("The message could not be edited.", *error);
    message.insert("content", content.toString());
    message.insert("edited_at", Store::isoTime(QDateTime::currentDateTimeUtc()));
    const QJsonObject updated = store.messageFor(id, {});
    ctx.realtime.publish("channel:" + message.value("channel_id").toString(), "message_updated", updated);
    return HttpResponse::json(store.messageFor(id, viewer));
  });

  router.add("DELETE", "/api/messages/*", [this, &store, visibleMessage](const HttpRequest& request) {
    QString viewer;
    if (auto refused = visibleMessage(request, &viewer)) return *refused;
    const QString id = request.params.value(0);
    const QJsonObject message = store.messages.value(id);
    if (message.value("author_id").toString() != viewer)
      return HttpResponse::error(403, "You can only delete your own messages.");
    store.removeMessage(id);
    const QString channelId = message.value("channel_id").toString();
    ctx.realtime.publish("channel:" + channelId, "message_deleted", {{"id", id}, {"channel_id", channelId}});
    return HttpResponse::empty(204);
  });

  router.add("POST", "/api/messages/*/reactions", [this, &store, visibleMessage](const HttpRequest& request) {
    QString viewer;
    if (auto refused = visibleMessage(request, &viewer)) return *refused;
    const QJsonValue emoji = request.jsonObject().value_or(QJsonObject{}).value("emoji");
    if (!emoji.isString() || emoji.toString().isEmpty() || emoji.toString().size() > 32)
      return HttpResponse::error(422, "That reaction is not possible.", {{"emoji", QJsonArray{"is invalid"}}});
    const QString id = request.params.value(0);
    QJsonObject& message = store.messages[id];
    QJsonArray reactions = message.value("reactions").toArray();
    bool found = false;
    for (qsizetype i = 0; i < reactions.size(); ++i) {
      QJsonObject reaction = reactions[i].toObject();
      if (reaction.value("emoji").toString() != emoji.toString()) continue;
      found = true;
      QJsonArray users = reaction.value("user_ids").toArray();
      if (users.contains(viewer)) {
        for (qsizetype j = users.size() - 1; j >= 0; --j)
          if (users[j].toString() == viewer) users.removeAt(j);
      } else {
        users.append(viewer);
      }
      if (users.isEmpty()) {
        reactions.removeAt(i);
      } else {
        reaction.insert("user_ids", users);
        reaction.insert("count", users.size());
        reactions[i] = reaction;
      }
      break;
    }
    if (!found) reactions.append(QJsonObject{{"emoji", emoji}, {"count", 1}, {"user_ids", QJsonArray{viewer}}});
    message.insert("reactions", reactions);
    const QString channelId = message.value("channel_id").toString();
    ctx.realtime.publish("channel:" + channelId, "reaction_updated",
                         {{"message_id", id}, {"channel_id", channelId}, {"reactions", reactions}});
    return HttpResponse::json(QJsonObject{{"reactions", reactions}});
  });

  router.add("POST", "/api/ai/ask", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString channelId = body.value("channel_id").toString();
    if (!store.channels.contains(channelId) || !canSeeChannel(store, viewer, channelId))
      return HttpResponse::error(403, "You are not a member of this channel.");
    const QString prompt = body.value("prompt").toString().trimmed();
    if (prompt.isEmpty()) return HttpResponse::error(422, "Ask something.", {{"prompt", QJsonArray{"can't be blank"}}});
    const QString answer = QStringLiteral("You asked: *") + prompt +
                           QStringLiteral("*\n\nThe local backend has no language model, so this answer is canned.");
    postBotMessage(store, &ctx.realtime, kAssistant, channelId, answer, {});
    return HttpResponse::json(QJsonObject{{"answer", answer}});
  });

  router.add("POST", "/api/servers/*/commands", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString serverId = request.params.value(0);
    if (!store.servers.contains(serverId)) return HttpResponse::error(404, "Server not found");
    if (!store.members.value(serverId).contains(viewer))
      return HttpResponse::error(403, "You are not a member of this server.");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString channelId = body.value("channel_id").toString();
    if (store.channels.value(channelId).value("server_id").toString() != serverId)
      return HttpResponse::error(422, "That channel is not in this server.", {{"channel_id", QJsonArray{"is invalid"}}});
    const QString command = body.value("command").toString();
    QStringList args;
    for (const QJsonValue& arg : body.value("args").toArray()) args << arg.toString();
    const QString who = store.users.value(viewer).value("display_name").toString();
    QString text;
    if (command == u"poll")
      text = QStringLiteral("%1 started a poll: %2").arg(who, args.isEmpty() ? QStringLiteral("(no question)") : args.join(' '));
    else if (command == u"lfg")
      text = QStringLiteral("%1 is looking for a group%2").arg(who, args.isEmpty() ? QString() : ": " + args.join(' '));
    else if (command == u"remind")
      text = QStringLiteral("Reminder set for %1: %2").arg(who, args.join(' '));
    else
      return HttpResponse::error(404, QStringLiteral("Unknown command /%1").arg(command));
    const QJsonObject message = create(channelId, kSystem.id, text, QJsonValue::Null, QJsonValue::Null,
                                       QStringLiteral("system"), QDateTime::currentDateTimeUtc(),
                                       {{"author_username", kSystem.username}, {"author_display_name", kSystem.displayName}});
    announceNew(message);
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });
}

void MessagesModule::addTestRoutes(Router& router) {
  router.add("POST", "/__test/messages/drop-sockets-after", [this](const HttpRequest& request) {
    dropSocketsAfterMessages(request.jsonObject().value_or(QJsonObject{}).value("count").toInt(1));
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });
  router.add("POST", "/__test/messages/history", [this](const HttpRequest& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QStringList ids =
        addHistory(body.value("channel_id").toString(), body.value("author_id").toString(), body.value("count").toInt(1));
    return HttpResponse::json(QJsonObject{{"ids", QJsonArray::fromStringList(ids)}});
  });
}

void MessagesModule::seedDemo(const QDateTime& now) {
  auto user = [](const char* name) { return demoId(QStringLiteral("user:") + QLatin1String(name)); };
  const QString general = demoId(QStringLiteral("channel:general"));
  const QString random = demoId(QStringLiteral("channel:random"));
  if (!ctx.store.channels.contains(general) || !ctx.store.channels.contains(random)) return;

  // Formatting that the message view styles, a little before the newest demo message.
  auto at = [&now](int minutesAgo) { return now.addSecs(-60LL * minutesAgo); };
  create(general, user("carol"), QStringLiteral("Quick **markdown** check: `inline code`, *emphasis*, a "
                                                "[link](https://example.com/docs) and a list:\n\n- one\n- two"),
         QJsonValue::Null, QJsonValue::Null, "defaultMsg", at(8));
  create(general, user("bob"),
         QStringLiteral("The fix, for the record:\n\n```cpp\nif (!feed) {\n    return std::nullopt;\n}\n```\n\n"
                        "> Always check the feed before parsing it."),
         QJsonValue::Null, QJsonValue::Null, "defaultMsg", at(6));

  // A long history in #random, older than its demo messages, so paging back has pages to load.
  const QList<const char*> people{"alice", "bob", "carol", "dave"};
  for (int i = 0; i < 160; ++i)
    create(random, user(people[i % people.size()]),
           QStringLiteral("Older chatter #%1: %2").arg(i + 1).arg(i % 3 == 0 ? QStringLiteral("anyone seen the new build?")
                                                                             : QStringLiteral("catching up on the backlog")),
           QJsonValue::Null, QJsonValue::Null, "defaultMsg", at(3 * 1440 + (160 - i) * 7));
}

std::unique_ptr<DevModule> makeMessagesModule(DevContext& context) { return std::make_unique<MessagesModule>(context); }

}  // namespace ostrim::dev
