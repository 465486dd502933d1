// The signed-in user's own presence status, set from the user panel: PATCH "/api/users/me"
// with {"status": 0 to 3}, published as "presence_update" like a connection change is.

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_module.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <QJsonArray>

namespace ostrim::dev {

namespace {

class UserStatusModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override {
    router.add("PATCH", "/api/users/me", [this](const HttpRequest& request) {
      const QString viewer = ctx.auth.userForRequest(request);
      if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
      const QJsonValue status = request.jsonObject().value_or(QJsonObject{}).value("status");
      const int value = status.isDouble() ? status.toInt(-1) : -1;
      if (value < 0 || value > 3 || status.toDouble() != value)
        return HttpResponse::error(422, "The status could not be changed.", {{"status", QJsonArray{"is invalid"}}});
      QJsonObject& user = ctx.store.users[viewer];
      user.insert("status", value);
      const QJsonObject payload{{"user_id", viewer}, {"status", value}, {"manual_status", value}};
      ctx.realtime.publish("user:" + viewer, "presence_update", payload);
      for (const QString& serverId : ctx.store.serverIdsOf(viewer))
        ctx.realtime.publish("server:" + serverId, "presence_update", payload);
      return HttpResponse::json(user);
    });
  }
};

}  // namespace

std::unique_ptr<DevModule> makeUserStatusModule(DevContext& context) {
  return std::make_unique<UserStatusModule>(context);
}

}  // namespace ostrim::dev
