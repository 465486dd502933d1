// Direct-message conversations: the viewer's list ("/api/dms") and opening the
// conversation with one user, made on first use ("new_dm" on both users' topics). Every new
// message of a conversation reaches the other people in it as "new_dm_message" on their
// own topics, whichever module adds it; until a messages module serves the channels'
// message routes, this one serves them for conversations.

#include "dev_auth.h"
#include "dev_friends.h"
#include "dev_http.h"
#include "dev_module.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <QJsonArray>

#include <algorithm>

namespace ostrim::dev {

namespace {

// Used when a request gives no limit or one that is not a number.
constexpr int kPageSize = 50;

// Keeps no state of its own: a conversation is a record in the store's channels plus an entry in
// recipients under the same id. That entry is what marks a channel as a conversation here, so the
// two must be created together.
class DirectMessagesModule : public DevModule {
 public:
  explicit DirectMessagesModule(DevContext& context) : DevModule(context) {
    Store& store = ctx.store;
    RealtimeHub& realtime = ctx.realtime;
    // The callback captures the store and the hub, not this, so it does not depend on the module
    // object itself. It is registered in the constructor and is therefore in place before routes
    // are served or demo data is seeded.
    store.messageAdded.push_back([&store, &realtime](const QJsonObject& message) {
      const QString channelId = message.value("channel_id").toString();
      // A channel without a recipients entry is no conversation, and its messages are not
      // announced on personal topics.
      if (!store.recipients.contains(channelId)) return;
      const QString author = message.value("author_id").toString();
      const QJsonObject user = store.users.value(author);
      // If the author has no account, as with a bot, the user record is empty. Its values are then
      // undefined, which QJsonObject leaves out, so the sender carries only the id.
      const QJsonObject payload{{"channel_id", channelId},
                                {"message_id", message.value("id")},
                                {"content", message.value("content")},
                                {"sender", QJsonObject{{"id", author},
                                                       {"username", user.value("username")},
                                                       {"display_name", user.value("display_name")},
                                                       {"avatar_url", user.value("avatar_url")}}}};
      // Personal topics reach people who have not joined the channel's topic. The author is
      // skipped and gets no notice of their own message.
      for (const QString& person : store.recipients.value(channelId))
        if (person != author) realtime.publish("user:" + person, "new_dm_message", payload);
    });
  }

  void addRoutes(Router& router) override {
    router.add("GET", "/api/dms", [this](const HttpRequest& request) {
      const QString viewer = ctx.auth.userForRequest(request);
      if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
      QJsonArray dms;
      for (auto it = ctx.store.recipients.cbegin(); it != ctx.store.recipients.cend(); ++it)
        if (it->contains(viewer)) dms.append(describe(it.key(), viewer));
      return HttpResponse::json(QJsonObject{{"dms", dms}});
    });

    router.add("POST", "/api/dms", [this](const HttpRequest& request) {
      const QString viewer = ctx.auth.userForRequest(request);
      if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
      // A missing or malformed body, or one without "user_id", yields an empty id and is caught by
      // the user lookup below.
      const QString other = request.jsonObject().value_or(QJsonObject{}).value("user_id").toString();
      if (!ctx.store.users.contains(other)) return HttpResponse::error(404, "User not found");
      if (other == viewer) return HttpResponse::error(422, "You cannot message yourself.");
      // Asked before the search for an existing conversation, so a refusal also stops the viewer
      // from reopening an old one this way.
      if (auto refused = ctx.module<FriendsModule>().refuseDirectMessage(viewer, other)) return *refused;
      for (auto it = ctx.store.recipients.cbegin(); it != ctx.store.recipients.cend(); ++it) {
        // Exactly two recipients are required, so a group that includes both people is not
        // mistaken for their private conversation. Finding one answers with the default status and
        // sends no event, which makes repeated opening harmless.
        const bool pair = it->size() == 2 && it->contains(viewer) && it->contains(other);
        if (pair && ctx.store.channels.value(it.key()).value("type").toString() == u"dm")
          return HttpResponse::json(QJsonObject{{"dm", describe(it.key(), viewer)}});
      }
      const QString id = Store::newId();
      ctx.store.channels.insert(id, {{"id", id},
                                     {"server_id", QJsonValue::Null},
                                     {"name", QJsonValue::Null},
                                     {"type", "dm"},
                                     {"category_id", QJsonValue::Null},
                                     {"topic", QJsonValue::Null},
                                     {"position", 0},
                                     {"unread_count", 0},
                                     {"last_message_id", QJsonValue::Null},
                                     {"last_message_at", QJsonValue::Null},
                                     {"created_at", Store::isoTime(QDateTime::currentDateTimeUtc())}});
      // Must precede the events and describe(): the member list and the name are read from this
      // entry, and without it the reply would show an empty conversation.
      ctx.store.recipients.insert(id, {viewer, other});
      for (const QString& user : {viewer, other})
        ctx.realtime.publish("user:" + user, "new_dm", {{"channel_id", id}});
      return HttpResponse::json(QJsonObject{{"dm", describe(id, viewer)}}, 201);
    });

    router.addFallback("GET", "/api/channels/*/messages", [this](const HttpRequest& request) {
      const QString viewer = ctx.auth.userForRequest(request);
      if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
      const QString channelId = request.params.at(0);
      // An unknown channel gives an empty recipient list, so it and a conversation the viewer is
      // not part of get the same 404.
      if (!ctx.store.recipients.value(channelId).contains(viewer)) return HttpResponse::error(404, "Channel not found");
      QList<QJsonObject> all;
      for (const QJsonObject& m : ctx.store.messages)
        if (m.value("channel_id").toString() == channelId) all.append(m);
      // Times are compared as text, which gives the right order only while all of them are written
      // in one fixed ISO format. New messages should therefore take theirs from Store::isoTime().
      std::sort(all.begin(), all.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("created_at").toString() > b.value("created_at").toString();
      });
      // Newest first, a page at a time below "before".
      const QString before = request.query.queryItemValue("before");
      // "before" is a message id, and its time is looked up in the store. The comparison is
      // strict, so that message is not repeated on the next page. An id that is not found gives an
      // empty time, nothing sorts below it, and the page comes back empty.
      const auto start = std::find_if(all.cbegin(), all.cend(), [&](const QJsonObject& m) {
        return before.isEmpty() || m.value("created_at").toString() < ctx.store.messages.value(before).value("created_at").toString();
      });
      bool given = false;
      const int asked = request.query.queryItemValue("limit").toInt(&given);
      // A limit of 500 becomes 100 and 0 becomes 1, while "abc" fails to parse and gives 50.
      const int limit = given ? std::clamp(asked, 1, 100) : kPageSize;
      QJsonArray page;
      for (auto it = start; it != all.cend() && page.size() < limit; ++it)
        page.append(ctx.store.messageFor(it->value("id").toString(), viewer));
      // Compares what is left from the start of the page with what was taken. With 120 messages
      // and pages of 50, the first page has 120 > 50 and reports more; the third has 20 left,
      // takes 20 and reports none.
      const bool more = std::distance(start, all.cend()) > page.size();
      return HttpResponse::json(QJsonObject{{"messages", page}, {"has_more", more}});
    });

    router.addFallback("POST", "/api/channels/*/messages", [this](const HttpRequest& request) {
      const QString viewer = ctx.auth.userForRequest(request);
      if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
      const QString channelId = request.params.at(0);
      if (!ctx.store.recipients.value(channelId).contains(viewer)) return HttpResponse::error(404, "Channel not found");
      const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
      // Trimming comes before the empty check, so a message of spaces alone is refused with 422,
      // and stored text has no outer whitespace.
      const QString content = body.value("content").toString().trimmed();
      if (content.isEmpty())
        return HttpResponse::error(422, "The message is empty.", {{"content", QJsonArray{"can't be blank"}}});
      const QJsonObject author = ctx.store.users.value(viewer);
      const QString replyTo = body.value("reply_to_id").toString();
      const QString id = Store::newId();
      // The type and "reply_to_id" both follow from replyTo, so a message without one is a
      // "defaultMsg" with a null reference. The client's "nonce" is stored as sent; if it is
      // absent the key is left out.
      ctx.store.addMessage({{"id", id},
                            {"channel_id", channelId},
                            {"author_id", viewer},
                            {"content", content},
                            {"type", replyTo.isEmpty() ? "defaultMsg" : "reply"},
                            {"reply_to_id", replyTo.isEmpty() ? QJsonValue() : QJsonValue(replyTo)},
                            {"attachments", QJsonArray{}},
                            {"reactions", QJsonArray{}},
                            {"pinned", false},
                            {"edited_at", QJsonValue::Null},
                            {"created_at", Store::isoTime(QDateTime::currentDateTimeUtc())},
                            {"author_username", author.value("username")},
                            {"author_display_name", author.value("display_name")},
                            {"author_avatar_url", author.value("avatar_url")},
                            {"nonce", body.value("nonce")},
                            {"metadata", QJsonValue::Null}});
      // Subscribers share one payload built for no particular viewer, while the sender's own
      // response below is built for them.
      ctx.realtime.publish("channel:" + channelId, "new_message", ctx.store.messageFor(id, {}));
      return HttpResponse::json(ctx.store.messageFor(id, viewer), 201);
    });
  }

 private:
  // A one-to-one conversation is named after the other person, a group by its own name.
  QJsonObject describe(const QString& channelId, const QString& viewer) const {
    // The result depends on the viewer, so it must not be built once and sent to both sides.
    const QJsonObject channel = ctx.store.channels.value(channelId);
    QJsonArray members;
    QString counterpart;
    for (const QString& userId : ctx.store.recipients.value(channelId)) {
      const QJsonObject user = ctx.store.users.value(userId);
      members.append(QJsonObject{{"user_id", userId},
                                 {"display_name", user.value("display_name")},
                                 {"username", user.value("username")},
                                 {"avatar_url", user.value("avatar_url")},
                                 {"status", user.value("status")}});
      // Takes the first other person with a nonempty display name; the viewer still appears in the
      // member list.
      if (userId != viewer && counterpart.isEmpty()) counterpart = user.value("display_name").toString();
    }
    const bool oneToOne = channel.value("type").toString() == u"dm";
    // Conversations opened here are stored with a null name. If Ann and Bob share one, Ann's list
    // shows "Bob" and Bob's shows "Ann". When no display name was found, the channel's own name is
    // used, even if it is null.
    const QJsonValue name = oneToOne && !counterpart.isEmpty() ? QJsonValue(counterpart) : channel.value("name");
    return {{"id", channelId}, {"name", name}, {"type", channel.value("type")}, {"members", members}};
  }
};

}  // namespace

// The class is local to this source file, so other code creates it through this function and sees
// only the DevModule interface. The context must outlive the returned module.
std::unique_ptr<DevModule> makeDirectMessagesModule(DevContext& context) {
  return std::make_unique<DirectMessagesModule>(context);
}

}  // namespace ostrim::dev
