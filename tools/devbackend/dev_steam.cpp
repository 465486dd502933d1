/*
 * Links users to Steam accounts, one link per user id in ctx.store.steamLinks, without sending a
 * request to Steam. A link comes about in one of two ways: the auth-url route hands out a page
 * address whose state is remembered in signIns_ until the page is opened, or the user posts a
 * profile that readProfile turns into an id. Both end in link(), and the status route reports what
 * it stored.
 */
#include "dev_steam.h"

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_store.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace ostrim::dev {

namespace {

const QString kCommunity = QStringLiteral("https://steamcommunity.com");

HttpResponse unauthorized() { return HttpResponse::error(401, "Unauthorized"); }

// Builds a small HTML page. Both texts are escaped, and the two-argument arg() fills the markers
// in one pass, so a "%2" inside the title would stay as text.
HttpResponse page(int status, const QString& title, const QString& text) {
  HttpResponse r;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.body = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family:sans-serif;margin:48px\"><h1>%1</h1><p>%2</p></body></html>")
               .arg(title.toHtmlEscaped(), text.toHtmlEscaped())
               .toUtf8();
  return r;
}

// A stable 17-digit id in the SteamID64 range for any seed.
QString steamIdFor(const QString& seed) {
  // The first eight bytes of the hash form a number, whose last ten decimal digits, padded with
  // zeros, follow the seven fixed ones. A remainder of 42 gives 76561190000000042. The same seed
  // gives the same id each time.
  const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256);
  quint64 n = 0;
  // Without the cast a byte of 0x80 or more could be sign-extended where char is signed, setting
  // all the higher bits of n.
  for (int i = 0; i < 8; ++i) n = (n << 8) | quint8(hash[i]);
  return QStringLiteral("7656119") + QStringLiteral("%1").arg(n % 10000000000ULL, 10, 10, QLatin1Char('0'));
}

// The SteamID64 and the name a pasted profile stands for, or none for text that is neither
// a 17-digit id nor a community profile link.
std::optional<std::pair<QString, QString>> readProfile(const QString& text) {
  // The patterns are anchored at both ends, so the caller trims the text first. Being static, they
  // are built once.
  static const QRegularExpression id(QStringLiteral("^7656119\\d{10}$"));
  static const QRegularExpression profiles(
      QStringLiteral("^https?://(?:www\\.)?steamcommunity\\.com/profiles/(7656119\\d{10})/?$"));
  static const QRegularExpression vanity(QStringLiteral("^https?://(?:www\\.)?steamcommunity\\.com/id/([A-Za-z0-9_-]{2,32})/?$"));
  // An empty second value tells the caller that the text held no name.
  if (id.match(text).hasMatch()) return std::make_pair(text, QString());
  if (const auto m = profiles.match(text); m.hasMatch()) return std::make_pair(m.captured(1), QString());
  // A vanity link carries a name but no number, so the id is derived from the name, exactly as
  // typed: a different letter case gives a different id.
  if (const auto m = vanity.match(text); m.hasMatch()) return std::make_pair(steamIdFor(m.captured(1)), m.captured(1));
  return std::nullopt;
}

}  // namespace

// Replaces any earlier link of the user. The avatar is copied now and does not follow later
// changes to the user's record. Whether somebody else holds the id is not looked at here; the link
// route does that before it calls.
void SteamModule::link(const QString& userId, const QString& steamId64, const QString& personaName) {
  const QJsonObject user = ctx.store.users.value(userId);
  ctx.store.steamLinks.insert(userId, {{"steam_id64", steamId64},
                                       {"persona_name", personaName},
                                       {"avatar_url", user.value("avatar_url")},
                                       {"profile_url", kCommunity + "/profiles/" + steamId64}});
}

void SteamModule::unlink(const QString& userId) { ctx.store.steamLinks.remove(userId); }

bool SteamModule::isLinked(const QString& userId) const { return ctx.store.steamLinks.contains(userId); }

void SteamModule::addRoutes(Router& router) {
  router.add("GET", "/api/steam/status", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    if (!isLinked(viewer)) return HttpResponse::json(QJsonObject{{"connected", false}});
    // This is a copy, so "connected" goes into the reply and not into the stored link.
    QJsonObject status = ctx.store.steamLinks.value(viewer);
    status.insert("connected", true);
    return HttpResponse::json(status);
  });

  // The address of a page for this user only; the state in its query is the one secret and
  // stays out of the backend's log, which names paths alone.
  router.add("GET", "/api/steam/auth-url", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    // Every call adds a new state, and earlier ones that were not opened keep working.
    const QString state = randomToken();
    signIns_.insert(state, viewer);
    return HttpResponse::json(QJsonObject{
        {"url", ctx.baseUrl.toString() + QLatin1String(kSignInPath) + QStringLiteral("?state=") + state}});
  });

  // What the browser opens: it links a demo account for whoever asked for the address, once.
  router.add("GET", kSignInPath, [this](const HttpRequest& request) {
    // No viewer is looked up on this route: the state alone says whose account is being linked.
    const QString state = request.query.queryItemValue("state", QUrl::FullyDecoded);
    // take() removes the entry as it reads it, so reloading the page finds nothing and gets the
    // 404. An unknown state yields an empty user id.
    const QString userId = signIns_.take(state);
    if (state.isEmpty() || userId.isEmpty())
      return page(404, "Sign-in link expired", "This sign-in link was already used or never issued. Start again from Ostrim.");
    const QJsonObject user = ctx.store.users.value(userId);
    // Seeded with the user id, so signing in again gives the same Steam id. The username is used
    // only when display_name is not a string; an empty string is kept.
    link(userId, steamIdFor(userId), user.value("display_name").toString(user.value("username").toString()));
    return page(200, "Signed in through Steam", "Your Steam account is linked. You can close this tab and go back to Ostrim.");
  });

  router.add("POST", "/api/steam/link", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString text = request.jsonObject().value_or(QJsonObject{}).value("profile").toString().trimmed();
    const auto profile = readProfile(text);
    if (!profile)
      return HttpResponse::error(422, "That doesn't look like a Steam profile link or a 17-digit SteamID64.");
    // The viewer's own entry is skipped, so posting the same profile again succeeds and refreshes
    // the link.
    for (auto it = ctx.store.steamLinks.cbegin(); it != ctx.store.steamLinks.cend(); ++it)
      if (it.key() != viewer && it->value("steam_id64").toString() == profile->first)
        return HttpResponse::error(409, "That Steam account is already linked to another user.");
    const QJsonObject user = ctx.store.users.value(viewer);
    link(viewer, profile->first,
         profile->second.isEmpty() ? user.value("display_name").toString(user.value("username").toString()) : profile->second);
    QJsonObject status = ctx.store.steamLinks.value(viewer);
    status.insert("connected", true);
    return HttpResponse::json(status);
  });

  router.add("DELETE", "/api/steam/disconnect", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    // Without a link this does nothing, and the answer is still 204.
    unlink(viewer);
    return HttpResponse::empty(204);
  });
}

std::unique_ptr<DevModule> makeSteamModule(DevContext& context) { return std::make_unique<SteamModule>(context); }

}  // namespace ostrim::dev
