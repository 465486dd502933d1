/*
 * Serves the HTTP routes for a server's members, roles, bans and webhooks, and those for renaming
 * or deleting a server and reading a user's profile. Roles, webhooks and bans are kept in this
 * module, while servers, channels, users and the role_id of each membership live in the shared
 * store, so deleting a role has to touch both. Handlers run a chain of checks that each give back
 * a ready refusal or nullopt to go on: identity and membership, then permission bits, then rank
 * where a role or a member is the target. Permission bits and rank are separate tests, and passing
 * one does not imply the other.
 */
#include "dev_members.h"

#include <vector>

#include "demo_seed.h"
#include "dev_agent.h"
#include "dev_auth.h"
#include "dev_http.h"
#include "dev_realtime.h"
#include "dev_servers.h"
#include "dev_store.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrim::dev {

namespace {

HttpResponse unauthorized() { return HttpResponse::error(401, "Unauthorized"); }
HttpResponse forbidden(const QString& text = QStringLiteral("You don't have permission to do that.")) {
  return HttpResponse::error(403, text);
}

// Each entry holds the key, the label and the bit of one permission. GET roles sends the list in
// this order, so clients learn names and values from here instead of having their own copy.
const QList<std::pair<QString, std::pair<QString, qint64>>> kFlags{
    {"administrator", {"Administrator", MembersModule::kAdministrator}},
    {"manage_server", {"Manage server", MembersModule::kManageServer}},
    {"manage_channels", {"Manage channels", MembersModule::kManageChannels}},
    {"manage_roles", {"Manage roles", MembersModule::kManageRoles}},
    {"kick_members", {"Kick members", MembersModule::kKickMembers}},
    {"ban_members", {"Ban members", MembersModule::kBanMembers}},
    {"manage_webhooks", {"Manage webhooks", MembersModule::kManageWebhooks}},
};

QJsonArray flagsJson() {
  QJsonArray flags;
  for (const auto& [key, rest] : kFlags) flags.append(QJsonObject{{"key", key}, {"label", rest.first}, {"value", rest.second}});
  return flags;
}

}  // namespace

// Finds the server's default role by scanning all roles, and creates it on first use with no
// permissions at position 0. Because of that, a mere lookup can insert into roles_; don't keep a
// reference or iterator into roles_ across a call to this or to permissionsOf().
QString MembersModule::defaultRole(const QString& serverId) {
  for (auto it = roles_.cbegin(); it != roles_.cend(); ++it)
    if (it->value("server_id").toString() == serverId && it->value("is_default").toBool()) return it.key();
  const QString id = addRole(serverId, "@everyone", 0, 0);
  roles_[id].insert("is_default", true);
  return id;
}

// Stores a role under a fresh id and returns that id. Nothing is checked here: callers settle the
// name, the position and whether the maker may grant these permissions. The role starts as an
// ordinary one, and defaultRole() sets is_default afterwards.
QString MembersModule::addRole(const QString& serverId, const QString& name, qint64 permissions, int position,
                               const QString& color) {
  const QString id = Store::newId();
  roles_.insert(id, {{"id", id},
                     {"server_id", serverId},
                     {"name", name},
                     {"color", color.isEmpty() ? QJsonValue::Null : QJsonValue(color)},
                     {"permissions", permissions},
                     {"position", position},
                     {"is_default", false}});
  return id;
}

// An empty roleId clears the role, stored as null. A member has one role_id, so giving a role
// replaces the previous one. The [] lookups create a missing entry, so a caller must make sure
// that the user is a member first, or a bare record with only a role_id appears.
void MembersModule::giveRole(const QString& serverId, const QString& userId, const QString& roleId) {
  ctx.store.members[serverId][userId].insert("role_id", roleId.isEmpty() ? QJsonValue::Null : QJsonValue(roleId));
}

// Does no permission or rank check; the bans route runs those before it calls this. The ban is
// recorded before the membership is taken away.
void MembersModule::ban(const QString& serverId, const QString& userId) {
  bans_[serverId].insert(userId);
  ctx.module<ServersModule>().removeMember(serverId, userId);
}

// For an unknown server the owner reads as an empty string, which only an empty userId would
// match. The handlers turn away an empty viewer before they get here.
bool MembersModule::isOwner(const QString& userId, const QString& serverId) const {
  return ctx.store.servers.value(serverId).value("owner_id").toString() == userId;
}

// Works out the effective bits: 0 for an unknown server or a non-member, all bits for the owner,
// and otherwise the default role's bits joined with those of the member's own role. Administrator
// widens the result to all bits, so callers never need to test for it separately. It isn't const
// because defaultRole() may have to create a role.
qint64 MembersModule::permissionsOf(const QString& userId, const QString& serverId) {
  constexpr qint64 kEverything = ~qint64(0);
  if (!ctx.store.servers.contains(serverId) || !ctx.store.members.value(serverId).contains(userId)) return 0;
  if (isOwner(userId, serverId)) return kEverything;
  qint64 bits = qint64(roles_.value(defaultRole(serverId)).value("permissions").toDouble());
  const QString roleId = ctx.store.members.value(serverId).value(userId).value("role_id").toString();
  // A role counts only within its own server. With no role, or an id that no longer exists, the
  // lookup gives an empty object whose server_id doesn't match, and the default bits stand alone.
  if (roles_.value(roleId).value("server_id").toString() == serverId)
    bits |= qint64(roles_.value(roleId).value("permissions").toDouble());
  return (bits & kAdministrator) ? kEverything : bits;
}

// With several bits in `permission`, all of them must be held: asking for kick and ban together
// fails for someone who may only kick.
bool MembersModule::may(const QString& userId, const QString& serverId, qint64 permission) {
  return (permissionsOf(userId, serverId) & permission) == permission;
}

// Rank is the position of the member's role, and the owner tops every position. Having no role, a
// deleted one or one from another server all give 0. Permission bits play no part, so an
// administrator is still bound by rank.
int MembersModule::rankOf(const QString& userId, const QString& serverId) const {
  if (isOwner(userId, serverId)) return std::numeric_limits<int>::max();
  const QJsonObject role = roles_.value(ctx.store.members.value(serverId).value(userId).value("role_id").toString());
  // The default role stands at 0, below every other.
  return role.value("server_id").toString() == serverId ? role.value("position").toInt() : 0;
}

// The comparison is strict: someone at position 5 may manage positions 0 to 4, but not another 5.
// A member at rank 0 can therefore manage no role at all, even if the default role gives them the
// permission. The owner is exempt.
std::optional<HttpResponse> MembersModule::refuseAbove(const QString& userId, const QString& serverId,
                                                      int position) const {
  if (isOwner(userId, serverId) || position < rankOf(userId, serverId)) return std::nullopt;
  return forbidden("You can only manage roles below your own.");
}

// `bits & ~held` leaves the bits the user lacks. Holding 0110 and granting 0100 leaves 0 and
// passes; granting 1100 leaves 1000 and is refused. Owners and administrators hold all bits, so
// they pass for any value.
std::optional<HttpResponse> MembersModule::refuseGrant(const QString& userId, const QString& serverId, qint64 bits) {
  if ((bits & ~permissionsOf(userId, serverId)) == 0) return std::nullopt;
  return forbidden("You cannot grant permissions you do not have.");
}

// Finds a webhook by id and secret. An empty token is turned down before the comparison, since a
// record without a token would read as an empty string and match it. The record returned still
// contains the token and the url.
std::optional<QJsonObject> MembersModule::webhookFor(const QString& id, const QString& token) const {
  const auto it = webhooks_.constFind(id);
  if (it == webhooks_.cend() || token.isEmpty() || it->value("token").toString() != token) return std::nullopt;
  return *it;
}

int MembersModule::webhookCount(const QString& serverId) const {
  return int(std::count_if(webhooks_.cbegin(), webhooks_.cend(),
                           [&](const QJsonObject& w) { return w.value("server_id").toString() == serverId; }));
}

// Joins a stored membership with the user's current profile at read time, so a changed name or
// avatar shows up without touching the membership. `record` must carry user_id. For an unknown
// user the names are undefined, and inserting an undefined value leaves the key out of the JSON.
QJsonObject MembersModule::memberFor(const QString& serverId, const QJsonObject& record) const {
  const QString userId = record.value("user_id").toString();
  const QJsonObject user = ctx.store.users.value(userId);
  QJsonObject member = record;
  member.insert("server_id", serverId);
  member.insert("username", user.value("username"));
  member.insert("display_name", user.value("display_name"));
  member.insert("avatar_url", user.value("avatar_url").isString() ? user.value("avatar_url") : QJsonValue::Null);
  member.insert("status", user.value("status").toInt(0));
  return member;
}

void MembersModule::addRoutes(Router& router) {
  Store& store = ctx.store;

  // Who asks, and whether they are a member of the server named by the first "*".
  struct Asker {
    QString viewer;
    QString serverId;
  };
  // Identifies the caller, then checks that the server exists and that the caller belongs to it,
  // answering 401, 404 or 403 in that order. On nullopt both fields of `out` are filled; after a
  // refusal they must not be relied on. Handlers capture this closure by value because the local
  // one ends with addRoutes(), while `store` refers to the context's own store. The module has to
  // outlive the router, as the handlers also hold `this`.
  auto asker = [this, &store](const HttpRequest& request, const QString& serverId,
                              Asker* out) -> std::optional<HttpResponse> {
    out->viewer = ctx.auth.userForRequest(request);
    if (out->viewer.isEmpty()) return unauthorized();
    if (!store.servers.contains(serverId)) return HttpResponse::error(404, "Server not found");
    if (!store.members.value(serverId).contains(out->viewer))
      return HttpResponse::error(403, "You are not a member of this server.");
    out->serverId = serverId;
    return std::nullopt;
  };

  router.add("PATCH", "/api/servers/*", [this, &store, asker](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    if (!may(a.viewer, a.serverId, kManageServer)) return forbidden("You may not change this server.");
    // A body that is missing or not a JSON object becomes an empty object, so it ends in the same
    // 422 as a blank name. Trimming comes before the length check: a name of 100 characters with
    // spaces around it is accepted.
    const QString name = request.jsonObject().value_or(QJsonObject{}).value("name").toString().trimmed();
    if (name.isEmpty() || name.size() > 100)
      return HttpResponse::error(422, "The server could not be renamed.", {{"name", QJsonArray{"is invalid"}}});
    store.servers[a.serverId].insert("name", name);
    return HttpResponse::json(QJsonObject{{"server", store.serverFor(a.serverId, a.viewer)}});
  });

  router.add("DELETE", "/api/servers/*", [this, &store, asker](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    if (store.servers.value(a.serverId).value("owner_id").toString() != a.viewer)
      return forbidden("Only the owner can delete the server.");
    // Nothing goes out for the server itself: its members' lists learn of it when they reload.
    const QStringList topics = store.topicsOfServer(a.serverId);
    ctx.module<AgentModule>().endSessionsOf({}, a.serverId);
    // From here on the records disappear, so everything that needs the server, like the topic list
    // above, must come earlier. Roles and webhooks sit in this module and are matched by
    // server_id; the topics are closed last, from the list already taken.
    store.servers.remove(a.serverId);
    store.members.remove(a.serverId);
    store.categories.removeIf([&](auto it) { return it.value().value("server_id").toString() == a.serverId; });
    store.channels.removeIf([&](auto it) { return it.value().value("server_id").toString() == a.serverId; });
    roles_.removeIf([&](auto it) { return it.value().value("server_id").toString() == a.serverId; });
    webhooks_.removeIf([&](auto it) { return it.value().value("server_id").toString() == a.serverId; });
    ctx.realtime.closeTopics(topics);
    return HttpResponse::empty(204);
  });

  router.add("GET", "/api/servers/*/members", [this, &store, asker](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    // Each record's joining time read once: a server of a hundred thousand members is
    // sorted in a fraction of a second.
    const QMap<QString, QJsonObject> held = store.members.value(a.serverId);
    // The records are pointers into `held`, which must stay alive and unchanged until the answer
    // is built. This way the sort moves pairs, not whole JSON objects.
    std::vector<std::pair<QString, const QJsonObject*>> records;
    records.reserve(size_t(held.size()));
    for (auto it = held.cbegin(); it != held.cend(); ++it) records.emplace_back(it->value("joined_at").toString(), &*it);
    // Times are compared as text, which gives time order only as long as they share one timestamp
    // format. Members with equal times keep the map's order, by user id.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    QJsonArray members;
    for (const auto& record : records) members.append(memberFor(a.serverId, *record.second));
    return HttpResponse::json(QJsonObject{{"members", members}});
  });

  // Sets or clears a member's role. The asker must outrank the target's present role as well as
  // the new one, and must hold every permission the new role brings.
  router.add("PATCH", "/api/servers/*/members/*", [this, &store, asker](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    if (!may(a.viewer, a.serverId, kManageRoles)) return forbidden();
    const QString target = request.params.value(1);
    if (!store.members.value(a.serverId).contains(target)) return HttpResponse::error(404, "Member not found");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    if (!body.contains("role_id"))
      return HttpResponse::error(422, "The role could not be given.", {{"role_id", QJsonArray{"is missing"}}});
    // An explicit null takes the role away, which is why a missing key is refused above and not
    // read as null. A value that isn't a string finds no role and fails the server check below.
    const QJsonValue roleId = body.value("role_id");
    const QJsonObject role = roles_.value(roleId.toString());
    if (!roleId.isNull() && role.value("server_id").toString() != a.serverId)
      return HttpResponse::error(422, "The role could not be given.", {{"role_id", QJsonArray{"is invalid"}}});
    // This stops a moderator at 5 from demoting an admin at 10 or another moderator. It also keeps
    // anyone but the owner from changing their own role, since no rank is below itself, and it
    // protects the owner, whose rank is the highest possible.
    if (auto refused = refuseAbove(a.viewer, a.serverId, rankOf(target, a.serverId))) return *refused;
    if (!roleId.isNull()) {
      if (auto refused = refuseAbove(a.viewer, a.serverId, role.value("position").toInt())) return *refused;
      if (auto refused = refuseGrant(a.viewer, a.serverId, qint64(role.value("permissions").toDouble()))) return *refused;
    }
    giveRole(a.serverId, target, roleId.isNull() ? QString() : roleId.toString());
    return HttpResponse::json(QJsonObject{{"member", memberFor(a.serverId, store.members.value(a.serverId).value(target))}});
  });

  // Removing someone: never the owner, never oneself (leaving has its own call), and below
  // the owner only members who stand lower than oneself.
  auto removable = [this, &store](const Asker& a, const QString& target) -> std::optional<HttpResponse> {
    if (target == a.viewer) return forbidden("You cannot remove yourself.");
    if (store.servers.value(a.serverId).value("owner_id").toString() == target)
      return forbidden("The owner cannot be removed.");
    if (!store.members.value(a.serverId).contains(target)) return HttpResponse::error(404, "Member not found");
    // Equal ranks are refused too: an admin at 10 can't remove another at 10, and two members
    // without roles can't remove each other even if the default role lets them kick.
    if (!isOwner(a.viewer, a.serverId) && rankOf(target, a.serverId) >= rankOf(a.viewer, a.serverId))
      return forbidden("You can only remove members ranked below you.");
    return std::nullopt;
  };

  router.add("DELETE", "/api/servers/*/members/*", [this, asker, removable](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    if (!may(a.viewer, a.serverId, kKickMembers)) return forbidden();
    const QString target = request.params.value(1);
    if (auto refused = removable(a, target)) return *refused;
    ctx.module<ServersModule>().removeMember(a.serverId, target);
    return HttpResponse::empty(204);
  });

  // Bans go through the same checks as kicks, so only a current member can be banned. A missing
  // user_id reads as an empty string and gets the 404 for an unknown member.
  router.add("POST", "/api/servers/*/bans", [this, asker, removable](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    if (!may(a.viewer, a.serverId, kBanMembers)) return forbidden();
    const QString target = request.jsonObject().value_or(QJsonObject{}).value("user_id").toString();
    if (auto refused = removable(a, target)) return *refused;
    ban(a.serverId, target);
    return HttpResponse::empty(204);
  });

  router.add("GET", "/api/servers/*/roles", [this, asker](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    // Called only for its effect: it creates the default role if nothing has asked for it yet, so
    // the list below includes it. The roles go out in the container's order, not sorted by
    // position.
    defaultRole(a.serverId);
    QJsonArray roles;
    for (const QJsonObject& role : std::as_const(roles_))
      if (role.value("server_id").toString() == a.serverId) roles.append(role);
    return HttpResponse::json(QJsonObject{{"roles", roles}, {"permissions", flagsJson()}});
  });

  router.add("POST", "/api/servers/*/roles", [this, asker](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    if (!may(a.viewer, a.serverId, kManageRoles)) return forbidden();
    const QString name = request.jsonObject().value_or(QJsonObject{}).value("name").toString().trimmed();
    if (name.isEmpty())
      return HttpResponse::error(422, "The role could not be created.", {{"name", QJsonArray{"can't be blank"}}});
    // Starts one above the highest position in the server and is then lowered for anyone but the
    // owner. With roles at 10 and 5, the owner's new role gets 11, while a maker at 5 gets min(4,
    // 11) = 4. The floor of 1 keeps new roles above the default role's 0.
    int position = 0;
    for (const QJsonObject& role : std::as_const(roles_))
      if (role.value("server_id").toString() == a.serverId) position = std::max(position, role.value("position").toInt() + 1);
    // On top, but under its maker's own role: above it, the new role would be out of their reach.
    if (!isOwner(a.viewer, a.serverId)) position = std::max(1, std::min(rankOf(a.viewer, a.serverId) - 1, position));
    // The role is created without permissions, so no grant check is needed here; bits are added
    // through PATCH, which does check them.
    const QString id = addRole(a.serverId, name, 0, position);
    return HttpResponse::json(QJsonObject{{"role", roles_.value(id)}}, 201);
  });

  // A role command: the role must exist and the asker may manage the roles of its server.
  auto roleOf = [this, asker](const HttpRequest& request, Asker* a) -> std::optional<HttpResponse> {
    // These paths name only the role, so the server comes from the role's record and is then
    // passed to the usual membership check. For an unknown role the login is still checked first,
    // so that a caller who isn't signed in gets 401 and not 404.
    const QJsonObject role = roles_.value(request.params.value(0));
    if (role.isEmpty()) {
      if (ctx.auth.userForRequest(request).isEmpty()) return unauthorized();
      return HttpResponse::error(404, "Role not found");
    }
    if (auto refused = asker(request, role.value("server_id").toString(), a)) return *refused;
    if (!may(a->viewer, a->serverId, kManageRoles)) return forbidden();
    return refuseAbove(a->viewer, a->serverId, role.value("position").toInt());
  };

  // The name is required even when only the permissions change. Permissions are optional: without
  // a number under that key the stored bits stay as they are.
  router.add("PATCH", "/api/roles/*", [this, roleOf](const HttpRequest& request) {
    Asker a;
    if (auto refused = roleOf(request, &a)) return *refused;
    const QString id = request.params.value(0);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString name = body.value("name").toString().trimmed();
    if (name.isEmpty())
      return HttpResponse::error(422, "The role could not be saved.", {{"name", QJsonArray{"can't be blank"}}});
    if (body.value("permissions").isDouble()) {
      const qint64 bits = qint64(std::trunc(body.value("permissions").toDouble()));
      const qint64 held = qint64(roles_.value(id).value("permissions").toDouble());
      // Only newly added bits are checked. Going from 0110 to 1100 adds 1000, and that is all the
      // editor must hold; bits already there may stay or be taken away by someone who lacks them.
      // The check comes before both inserts, so a refusal leaves the role untouched.
      if (auto refused = refuseGrant(a.viewer, a.serverId, bits & ~held)) return *refused;
      roles_[id].insert("permissions", bits);
    }
    roles_[id].insert("name", name);
    return HttpResponse::json(QJsonObject{{"role", roles_.value(id)}});
  });

  router.add("DELETE", "/api/roles/*", [this, &store, roleOf](const HttpRequest& request) {
    Asker a;
    if (auto refused = roleOf(request, &a)) return *refused;
    const QString id = request.params.value(0);
    if (roles_.value(id).value("is_default").toBool()) return forbidden("The default role cannot be deleted.");
    roles_.remove(id);
    // Clears the deleted id from the members who held it, so they fall back to the default role.
    // The loop needs references, as a copy would leave the stored records unchanged.
    for (QJsonObject& member : store.members[a.serverId])
      if (member.value("role_id").toString() == id) member.insert("role_id", QJsonValue::Null);
    return HttpResponse::empty(204);
  });

  router.add("GET", "/api/servers/*/webhooks", [this, asker](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    if (!may(a.viewer, a.serverId, kManageWebhooks)) return forbidden();
    QJsonArray list;
    // Taken by value on purpose: the token and url are removed from the copy, while the stored
    // webhook keeps them for webhookFor().
    for (QJsonObject webhook : std::as_const(webhooks_)) {
      if (webhook.value("server_id").toString() != a.serverId) continue;
      // The address carries the secret: it is told once, at creation.
      webhook.remove("token");
      webhook.remove("url");
      list.append(webhook);
    }
    return HttpResponse::json(QJsonObject{{"webhooks", list}});
  });

  router.add("POST", "/api/servers/*/webhooks", [this, &store, asker](const HttpRequest& request) {
    Asker a;
    if (auto refused = asker(request, request.params.value(0), &a)) return *refused;
    if (!may(a.viewer, a.serverId, kManageWebhooks)) return forbidden();
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString name = body.value("name").toString().trimmed();
    const QJsonObject channel = store.channels.value(body.value("channel_id").toString());
    // Both fields are checked before answering, so one 422 can report a bad name and a bad channel
    // together. An unknown channel gives an empty object, which fails the server test like a
    // channel from another server.
    QJsonObject details;
    if (name.isEmpty()) details.insert("name", QJsonArray{"can't be blank"});
    if (channel.value("server_id").toString() != a.serverId || channel.value("type").toString() != u"text")
      details.insert("channel_id", QJsonArray{"is invalid"});
    if (!details.isEmpty()) return HttpResponse::error(422, "The webhook could not be created.", details);
    const QString id = Store::newId();
    const QString token = randomToken();
    // The stored record and the 201 answer are the same object, token and url included.
    QJsonObject webhook{{"id", id},
                        {"server_id", a.serverId},
                        {"channel_id", channel.value("id")},
                        {"name", name},
                        {"created_at", Store::isoTime(QDateTime::currentDateTimeUtc())},
                        {"token", token},
                        {"url", ctx.baseUrl.toString() + QStringLiteral("/api/webhooks/%1/%2").arg(id, token)}};
    webhooks_.insert(id, webhook);
    return HttpResponse::json(QJsonObject{{"webhook", webhook}}, 201);
  });

  // A user's public profile as another user sees it, with the servers both are in.
  router.add("GET", "/api/users/*/profile", [this, &store](const HttpRequest& request) {
    // Being signed in is enough to read a profile; a shared server isn't required, and without one
    // the mutual list is just empty. For one's own profile the list holds all of one's servers.
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString id = request.params.value(0);
    const QJsonObject user = store.users.value(id);
    if (user.isEmpty()) return HttpResponse::error(404, "User not found");
    QJsonArray mutual;
    for (const QString& serverId : store.serverIdsOf(id)) {
      if (!store.members.value(serverId).contains(viewer)) continue;
      const QJsonObject server = store.servers.value(serverId);
      mutual.append(QJsonObject{{"id", serverId}, {"name", server.value("name")}, {"icon_url", server.value("icon_url")}});
    }
    QJsonObject profile;
    // Only the fields named here are copied, so anything else on the user record stays out of the
    // answer. A missing field is sent as null, since inserting an undefined value would drop the
    // key.
    for (const char* key : {"id", "username", "display_name", "avatar_url", "banner_url", "bio", "status", "status_text",
                            "created_at"})
      profile.insert(QLatin1String(key), user.value(QLatin1String(key)).isUndefined() ? QJsonValue::Null
                                                                                       : user.value(QLatin1String(key)));
    profile.insert("bot", user.value("bot").toBool());
    profile.insert("mutual_servers", mutual.size());
    profile.insert("mutual_server_list", mutual);
    return HttpResponse::json(profile);
  });

  router.add("DELETE", "/api/webhooks/*", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    // Someone outside the webhook's server gets the same 404 as for an unknown id, so the answer
    // doesn't reveal that the webhook exists. Members without the permission get 403.
    const QJsonObject webhook = webhooks_.value(request.params.value(0));
    const QString serverId = webhook.value("server_id").toString();
    if (webhook.isEmpty() || !ctx.store.members.value(serverId).contains(viewer))
      return HttpResponse::error(404, "Webhook not found");
    if (!may(viewer, serverId, kManageWebhooks)) return forbidden();
    webhooks_.remove(request.params.value(0));
    return HttpResponse::empty(204);
  });
}

// Adds roles to the demo server, and does nothing if that server hasn't been seeded. The users
// must already be members, because giveRole() doesn't check. Each run would add another pair of
// roles, as addRole() makes a new id every time.
void MembersModule::seedDemo(const QDateTime&) {
  const QString hq = demoId("server:hq");
  if (!ctx.store.servers.contains(hq)) return;
  defaultRole(hq);
  const QString admins = addRole(hq, "Admin", kAdministrator, 10, "#E5484D");
  // Position 5 lies below Admin's 10, so moderators can remove plain members and manage lower
  // roles but can't touch admins. The gaps leave room for roles in between.
  const QString mods = addRole(hq, "Moderator", kKickMembers | kBanMembers | kManageRoles, 5, "#3366CC");
  giveRole(hq, demoId("user:bob"), admins);
  giveRole(hq, demoId("user:carol"), mods);
}

std::unique_ptr<DevModule> makeMembersModule(DevContext& context) { return std::make_unique<MembersModule>(context); }

}  // namespace ostrim::dev
