// The signed-in user's profile extras ("bio", "banner_url") and the credential changes:
// POST "/api/users/me/password" and PATCH "/api/users/me/email". The profile PATCH itself
// is served beside the status (dev_user_status.cpp), since both write the same record.

#include "demo_seed.h"
#include "dev_auth.h"
#include "dev_http.h"
#include "dev_module.h"
#include "dev_store.h"
#include "dev_uploads.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>

namespace ostrim::dev {

namespace {

// Paints a gradient from the top-left to the bottom-right corner and encodes it in memory, so the
// demo banner needs no image file. QBuffer writes straight into `bytes`, which therefore holds the
// complete PNG once save() returns.
QByteArray bannerPng() {
  QImage image(960, 192, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, image.width(), image.height());
  g.setColorAt(0, QColor(0x7c, 0x5c, 0xfc));
  g.setColorAt(1, QColor(0x06, 0xb6, 0xd4));
  p.fillRect(image.rect(), g);
  // Painting has to finish before save() reads the image; the painter would otherwise stay active
  // until the function returns.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class ProfileModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override {
    router.add("POST", "/api/users/me/password", [this](const HttpRequest& request) {
      const QString viewer = ctx.auth.userForRequest(request);
      if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
      // A body that yields no object becomes an empty one: its fields read as empty strings and
      // fall to the checks below.
      const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
      const QString current = body.value("current_password").toString();
      const QString password = body.value("password").toString();
      // A wrong current password is a refused form, never 401: the client must not take
      // it for an expired session.
      if (auto refused = refusedCurrentPassword(request, viewer, current)) return *refused;
      // The length is counted in UTF-16 units: seven letters are refused, eight pass, and a
      // character outside the basic plane counts as two.
      if (password.size() < 8)
        return HttpResponse::error(422, "The new password is too short.", {{"password", QJsonArray{"should be at least 8 characters"}}});
      // The comparison is exact. A missing confirmation reads as an empty string, which cannot
      // equal a password that has passed the length check.
      if (body.value("password_confirmation").toString() != password)
        return HttpResponse::error(422, "The passwords do not match.", {{"password", QJsonArray{"does not match confirmation"}}});
      const AuthService::Tokens tokens = ctx.auth.changePassword(request, password);
      return HttpResponse::json(QJsonObject{{"access_token", tokens.access}, {"refresh_token", tokens.refresh}});
    });

    router.add("PATCH", "/api/users/me/email", [this](const HttpRequest& request) {
      const QString viewer = ctx.auth.userForRequest(request);
      if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
      const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
      // The password is checked before the address, so whether an email is taken is told only to
      // someone who knows the account's password.
      if (auto refused = refusedCurrentPassword(request, viewer, body.value("current_password").toString()))
        return *refused;
      const QString email = body.value("email").toString().trimmed();
      static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
      if (!shape.match(email).hasMatch())
        return HttpResponse::error(422, "Email is invalid.", {{"email", QJsonArray{"is invalid"}}});
      const QString holder = ctx.store.userIdByEmail(email);
      // The viewer's own address does not count as taken, so sending it again succeeds.
      if (!holder.isEmpty() && holder != viewer)
        return HttpResponse::error(422, "Email has already been taken.", {{"email", QJsonArray{"has already been taken"}}});
      // A reference into the store: the insert changes the stored record itself, and the reply is
      // that updated record.
      QJsonObject& user = ctx.store.users[viewer];
      user.insert("email", email);
      return HttpResponse::json(user);
    });
  }

  // A stolen access token must not become the password: wrong current passwords count as
  // failed sign-ins of the account, and are held back with them.
  std::optional<HttpResponse> refusedCurrentPassword(const HttpRequest& request, const QString& viewer,
                                                     const QString& current) {
    const AuthService::Attempt tried = ctx.auth.tryPassword(viewer, current, request.peer.toString());
    // The wait is looked at before the result, so an attempt that is held back does not reveal
    // whether its password was right.
    if (tried.waitMs > 0) return AuthService::heldBack(tried.waitMs, QStringLiteral("password"));
    if (!tried.right) return HttpResponse::error(422, "Your current password is not correct.");
    return std::nullopt;
  }

  void seedDemo(const QDateTime&) override {
    const QString alice = demoId(QStringLiteral("user:alice"));
    // Indexing the store with an unknown id would create an empty user, so nothing is seeded
    // unless the account exists.
    if (!ctx.store.users.contains(alice)) return;
    QJsonObject& user = ctx.store.users[alice];
    user.insert("bio", QStringLiteral("Builds the desktop client. Ask me about keyboard shortcuts."));
    user.insert("banner_url", ctx.uploads.addFile(bannerPng(), QStringLiteral("image/png"), QStringLiteral("alice-banner.png")));
  }
};

}  // namespace

// The class is local to this source file, so other code obtains the module through this factory.
std::unique_ptr<DevModule> makeProfileModule(DevContext& context) { return std::make_unique<ProfileModule>(context); }

}  // namespace ostrim::dev
