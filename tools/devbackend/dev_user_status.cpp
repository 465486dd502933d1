// The signed-in user's own record: PATCH "/api/users/me" with the status (0 to 3, from the
// user panel; a change is published as "presence_update" like a connection change is) and
// the profile editor's fields.

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_module.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <QJsonArray>

namespace ostrim::dev {

namespace {

// The whole body is checked before anything is stored, so a refused request changes nothing and
// publishes nothing.
class UserStatusModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override {
    router.add("PATCH", "/api/users/me", [this](const HttpRequest& request) {
      const QString viewer = ctx.auth.userForRequest(request);
      if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
      const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
      QJsonObject details;
      const bool hasStatus = body.contains("status");
      const QJsonValue status = body.value("status");
      // A string, null or a fraction such as 1.5 turns into -1, which the range check below
      // refuses. An absent status gives -1 too, which is why hasStatus is tested separately.
      const int value = status.isDouble() ? status.toInt(-1) : -1;
      if (hasStatus && (value < 0 || value > 3 || status.toDouble() != value)) details.insert("status", QJsonArray{"is invalid"});
      // The profile editor's texts, with the limits its fields hold to.
      const QList<std::pair<QString, int>> texts{{"display_name", 64}, {"status_text", 128}, {"bio", 500}};
      for (const auto& [key, limit] : texts) {
        if (!body.contains(key)) continue;
        // Null is accepted and has length 0. The limit counts UTF-16 units, so an emoji outside
        // the basic plane uses two.
        const QJsonValue v = body.value(key);
        if (!v.isString() && !v.isNull()) details.insert(key, QJsonArray{"is invalid"});
        else if (v.toString().size() > limit) details.insert(key, QJsonArray{QString("should be at most %1 characters").arg(limit)});
      }
      if (!details.isEmpty())
        return HttpResponse::error(422, "The profile could not be changed.", details);
      QJsonObject& user = ctx.store.users[viewer];
      // Other keys in the body are ignored, so the id and the e-mail address can't be changed
      // through this route.
      for (const QString key : {"display_name", "status_text", "bio", "avatar_url", "banner_url"}) {
        if (body.contains(key)) user.insert(key, body.value(key));
      }
      // Sending the status already held publishes nothing. A user without a stored status reads as
      // -1, so the first valid one counts as a change.
      if (hasStatus && user.value("status").toInt(-1) != value) {
        user.insert("status", value);
        const QJsonObject payload{{"user_id", viewer}, {"status", value}, {"manual_status", value}};
        // The user's own topic and the topic of each server they belong to get the same payload.
        ctx.realtime.publish("user:" + viewer, "presence_update", payload);
        for (const QString& serverId : ctx.store.serverIdsOf(viewer))
          ctx.realtime.publish("server:" + serverId, "presence_update", payload);
      }
      return HttpResponse::json(user);
    });
  }
};

}  // namespace

std::unique_ptr<DevModule> makeUserStatusModule(DevContext& context) {
  return std::make_unique<UserStatusModule>(context);
}

}  // namespace ostrim::dev
