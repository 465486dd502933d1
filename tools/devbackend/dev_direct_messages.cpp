// Direct-message conversations: the viewer's list ("/api/dms") and opening the
// conversation with one user, made on first use ("new_dm" on both users' topics).

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_module.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <QJsonArray>

namespace ostrim::dev {

namespace {

class DirectMessagesModule : public DevModule {
 public:
  using DevModule::DevModule;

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
      const QString other = request.jsonObject().value_or(QJsonObject{}).value("user_id").toString();
      if (!ctx.store.users.contains(other)) return HttpResponse::error(404, "User not found");
      if (other == viewer) return HttpResponse::error(422, "You cannot message yourself.");
      for (auto it = ctx.store.recipients.cbegin(); it != ctx.store.recipients.cend(); ++it) {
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
      ctx.store.recipients.insert(id, {viewer, other});
      for (const QString& user : {viewer, other})
        ctx.realtime.publish("user:" + user, "new_dm", {{"channel_id", id}});
      return HttpResponse::json(QJsonObject{{"dm", describe(id, viewer)}}, 201);
    });
  }

 private:
  // A one-to-one conversation is named after the other person, a group by its own name.
  QJsonObject describe(const QString& channelId, const QString& viewer) const {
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
      if (userId != viewer && counterpart.isEmpty()) counterpart = user.value("display_name").toString();
    }
    const bool oneToOne = channel.value("type").toString() == u"dm";
    const QJsonValue name = oneToOne && !counterpart.isEmpty() ? QJsonValue(counterpart) : channel.value("name");
    return {{"id", channelId}, {"name", name}, {"type", channel.value("type")}, {"members", members}};
  }
};

}  // namespace

std::unique_ptr<DevModule> makeDirectMessagesModule(DevContext& context) {
  return std::make_unique<DirectMessagesModule>(context);
}

}  // namespace ostrim::dev
