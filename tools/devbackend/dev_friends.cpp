/*
 * Keeps friendships, pending requests and blocks in two in-memory maps and answers the routes that
 * read and change them. A request and a friendship are the same kind of record, told apart by the
 * accepted flag, and both inserting methods first delete the pair's old record, so two users share
 * at most one. Blocks sit in their own map, have a direction, and delete the pair's record when
 * added. A route first resolves the viewer, then checks the request, then changes the maps;
 * sending or accepting a request publishes an event last. The fixture methods make none of the
 * routes' checks.
 */
#include "dev_friends.h"

#include "demo_seed.h"
#include "dev_auth.h"
#include "dev_http.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace ostrim::dev {

namespace {

QJsonValue timeOrNull(const QDateTime& time) { return time.isValid() ? QJsonValue(Store::isoTime(time)) : QJsonValue(); }

// Applied after sorting, so a search returns the first 25 hits by username, not the first 25
// found.
constexpr int kSearchLimit = 25;

}  // namespace

// Scans the records and tries the pair in both orders, because the map is keyed by friendship id
// and not by user. The pointer leads into friendships_ itself, so use it before the map changes:
// removing the record leaves it dangling.
const FriendsModule::Friendship* FriendsModule::between(const QString& a, const QString& b) const {
  for (const Friendship& f : friendships_)
    if ((f.requester == a && f.addressee == b) || (f.requester == b && f.addressee == a)) return &f;
  return nullptr;
}

// Deletes friendships and requests alike, whoever asked, and does nothing when the pair has no
// record. Running it before an insert is what lets between() stop at its first match. Blocks stay
// as they are.
void FriendsModule::forgetBetween(const QString& a, const QString& b) {
  friendships_.removeIf([&](const auto& it) {
    const Friendship& f = it.value();
    return (f.requester == a && f.addressee == b) || (f.requester == b && f.addressee == a);
  });
}

// Has a direction: after alice blocks bob, blocks(alice, bob) is true and blocks(bob, alice)
// false, so a caller that cares about both sides asks twice.
bool FriendsModule::blocks(const QString& blocker, const QString& blocked) const {
  return blocked_.value(blocker).contains(blocked);
}

// The sender's own block is tested first, so when both have blocked each other the sender is told
// to unblock, the part they can change. An empty optional means no block stands in the way.
std::optional<HttpResponse> FriendsModule::refuseDirectMessage(const QString& sender, const QString& recipient) const {
  if (blocks(sender, recipient)) return HttpResponse::error(403, "Unblock them first.");
  if (blocks(recipient, sender)) return HttpResponse::error(403, "You cannot message this user.");
  return std::nullopt;
}

// The answer depends on who looks: for a request from dave to alice, dave gets pending_outgoing
// and alice pending_incoming. Blocks are not reported here, so callers check them separately.
QString FriendsModule::relation(const QString& viewer, const QString& other) const {
  const Friendship* f = between(viewer, other);
  if (!f) return QStringLiteral("none");
  if (f->accepted) return QStringLiteral("friends");
  return f->requester == viewer ? QStringLiteral("pending_outgoing") : QStringLiteral("pending_incoming");
}

// Picks single fields, so whatever else the store record holds stays out of responses and events.
// For an unknown id the record is empty: status falls back to 0, and the other fields looked up
// are undefined, which QJsonObject leaves out instead of writing null.
QJsonObject FriendsModule::person(const QString& userId) const {
  const QJsonObject user = ctx.store.users.value(userId);
  return {{"id", userId},
          {"username", user.value("username")},
          {"display_name", user.value("display_name")},
          {"avatar_url", user.value("avatar_url")},
          {"status", user.value("status").toInt(0)},
          {"status_text", user.value("status_text")},
          {"last_seen_at", user.value("last_seen_at")}};
}

// Counts the servers of one user that the other is in too: s1, s2, s3 against s2, s3, s4 gives 2.
int FriendsModule::mutualServers(const QString& a, const QString& b) const {
  const QStringList ofA = ctx.store.serverIdsOf(a);
  const QStringList ofB = ctx.store.serverIdsOf(b);
  return int(std::count_if(ofA.cbegin(), ofA.cend(), [&](const QString& s) { return ofB.contains(s); }));
}

// Stores an accepted friendship at once. userA takes the requester's place and since also serves
// as sentAt, so the record looks like an accepted request.
QString FriendsModule::befriend(const QString& userA, const QString& userB, const QDateTime& since) {
  forgetBetween(userA, userB);
  const QString id = Store::newId();
  friendships_.insert(id, {id, userA, userB, true, since, since});
  return id;
}

// Calling this for two friends would turn them back into a pending request, which is why the
// request route looks at relation() first. since stays invalid until someone accepts, and
// timeOrNull() would show it as null.
QString FriendsModule::addRequest(const QString& from, const QString& to, const QDateTime& sentAt) {
  forgetBetween(from, to);
  const QString id = Store::newId();
  friendships_.insert(id, {id, from, to, false, sentAt, {}});
  return id;
}

// The friendship or request is deleted for good, so lifting the block later does not bring it
// back. Blocking the same person again overwrites the time of the first block.
void FriendsModule::addBlock(const QString& blocker, const QString& blocked) {
  forgetBetween(blocker, blocked);
  blocked_[blocker].insert(blocked, QDateTime::currentDateTimeUtc());
}

void FriendsModule::addRoutes(Router& router) {
  // The handlers take copies of these two lambdas, because they run after addRoutes() has returned
  // and its locals are gone.
  auto viewerOf = [this](const HttpRequest& request) { return ctx.auth.userForRequest(request); };
  const auto unauthorized = [] { return HttpResponse::error(401, "Unauthorized"); };

  router.add("GET", "/api/friends", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    QJsonArray friends;
    for (const Friendship& f : friendships_) {
      if (!f.accepted || (f.requester != viewer && f.addressee != viewer)) continue;
      const QString other = f.requester == viewer ? f.addressee : f.requester;
      friends.append(QJsonObject{{"friendship_id", f.id},
                                 {"user", person(other)},
                                 {"since", timeOrNull(f.since)},
                                 {"mutual_servers", mutualServers(viewer, other)}});
    }
    return HttpResponse::json(QJsonObject{{"friends", friends}});
  });

  router.add("GET", "/api/friends/pending", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    QJsonArray requests;
    for (const Friendship& f : friendships_) {
      if (f.accepted || (f.requester != viewer && f.addressee != viewer)) continue;
      const bool incoming = f.addressee == viewer;
      requests.append(QJsonObject{{"friendship_id", f.id},
                                  {"user", person(incoming ? f.requester : f.addressee)},
                                  {"direction", incoming ? "incoming" : "outgoing"},
                                  {"sent_at", timeOrNull(f.sentAt)}});
    }
    return HttpResponse::json(QJsonObject{{"requests", requests}});
  });

  router.add("GET", "/api/friends/blocked", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    QJsonArray blocked;
    const QMap<QString, QDateTime> mine = blocked_.value(viewer);
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
      blocked.append(QJsonObject{{"friendship_id", QJsonValue::Null}, {"user", person(it.key())}, {"since", timeOrNull(it.value())}});
    return HttpResponse::json(QJsonObject{{"blocked", blocked}});
  });

  router.add("POST", "/api/friends/request", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    // A body that yields no JSON object counts as an empty one, so it ends in the same 404 as an
    // empty username.
    const QString username = request.jsonObject().value_or(QJsonObject{}).value("username").toString().trimmed();
    const QString other = ctx.store.userIdByUsername(username);
    // Someone who blocked the viewer is not told apart from nobody.
    if (username.isEmpty() || other.isEmpty() || blocks(other, viewer)) return HttpResponse::error(404, "User not found");
    if (other == viewer) return HttpResponse::error(422, "You cannot add yourself.");
    if (blocks(viewer, other)) return HttpResponse::error(422, "Unblock them first.");
    // Has to come before addRequest(), which deletes the pair's record: without the 409 answers a
    // repeated request would get a new id and a friendship would be lost.
    const QString now = relation(viewer, other);
    if (now == u"friends") return HttpResponse::error(409, "You are already friends.");
    if (now == u"pending_outgoing") return HttpResponse::error(409, "You already sent them a request.");
    if (now == u"pending_incoming") return HttpResponse::error(409, "They already sent you a request.");
    const QString id = addRequest(viewer, other);
    const Friendship& made = friendships_[id];
    ctx.realtime.publish("user:" + other, "friend_request", {{"friendship_id", id}, {"from", person(viewer)}});
    return HttpResponse::json(QJsonObject{{"request", QJsonObject{{"friendship_id", id},
                                                                 {"user", person(other)},
                                                                 {"direction", "outgoing"},
                                                                 {"sent_at", timeOrNull(made.sentAt)}}}},
                              201);
  });

  router.add("POST", "/api/friends/*/accept", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    auto it = friendships_.find(request.params.at(0));
    // Only the addressee answers a request.
    if (it == friendships_.end() || it->accepted || it->addressee != viewer)
      return HttpResponse::error(404, "Request not found");
    // The record keeps its id, so the one handed out with the request now names the friendship.
    // since counts from the acceptance, not from sentAt.
    it->accepted = true;
    it->since = QDateTime::currentDateTimeUtc();
    ctx.realtime.publish("user:" + it->requester, "friend_accepted", {{"friendship_id", it->id}, {"by", person(viewer)}});
    return HttpResponse::json(QJsonObject{{"friendship_id", it->id}, {"user", person(it->requester)},
                                          {"since", timeOrNull(it->since)}});
  });

  // Serves both sides: the addressee declines, the requester withdraws. An accepted record gives
  // 404, so a friendship cannot be ended here.
  router.add("DELETE", "/api/friends/*/reject", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    auto it = friendships_.find(request.params.at(0));
    if (it == friendships_.end() || it->accepted || (it->addressee != viewer && it->requester != viewer))
      return HttpResponse::error(404, "Request not found");
    friendships_.erase(it);
    return HttpResponse::empty(204);
  });

  router.add("DELETE", "/api/friends/*/remove", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    // Unlike in accept and reject, the wildcard is the other user's id, not a friendship id. A
    // pending request does not count as friendship and stays in place.
    const QString other = request.params.at(0);
    const Friendship* f = between(viewer, other);
    if (!f || !f->accepted) return HttpResponse::error(404, "You are not friends.");
    forgetBetween(viewer, other);
    return HttpResponse::empty(204);
  });

  router.add("POST", "/api/friends/block", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString other = request.jsonObject().value_or(QJsonObject{}).value("user_id").toString();
    if (!ctx.store.users.contains(other)) return HttpResponse::error(404, "User not found");
    if (other == viewer) return HttpResponse::error(422, "You cannot block yourself.");
    addBlock(viewer, other);
    return HttpResponse::empty(204);
  });

  router.add("DELETE", "/api/friends/block/*", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    // Looks at the viewer's own block alone; one set by the other person stays. The check also
    // keeps blocked_[viewer] below from adding an empty entry for someone who has blocked nobody.
    if (!blocks(viewer, request.params.at(0))) return HttpResponse::error(404, "That person is not blocked.");
    blocked_[viewer].remove(request.params.at(0));
    return HttpResponse::empty(204);
  });

  router.add("GET", "/api/users/search", [this, viewerOf, unauthorized](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString q = request.query.queryItemValue("q", QUrl::FullyDecoded).trimmed();
    QList<QJsonObject> hits;
    // contains() is true for an empty string, so without this test an empty query would match
    // every name instead of giving an empty list.
    if (!q.isEmpty()) {
      for (auto it = ctx.store.users.cbegin(); it != ctx.store.users.cend(); ++it) {
        // People the viewer blocked can still be found, while those who blocked the viewer are
        // hidden, in line with the 404 of the request route.
        if (it.key() == viewer || blocks(it.key(), viewer)) continue;
        const bool match = it->value("username").toString().contains(q, Qt::CaseInsensitive) ||
                           it->value("display_name").toString().contains(q, Qt::CaseInsensitive);
        if (!match) continue;
        hits.append({{"id", it.key()},
                     {"username", it->value("username")},
                     {"display_name", it->value("display_name")},
                     {"avatar_url", it->value("avatar_url")},
                     {"friendship_status", relation(viewer, it.key())}});
      }
    }
    std::sort(hits.begin(), hits.end(), [](const QJsonObject& a, const QJsonObject& b) {
      return a.value("username").toString().compare(b.value("username").toString(), Qt::CaseInsensitive) < 0;
    });
    QJsonArray users;
    for (const QJsonObject& hit : hits.mid(0, kSearchLimit)) users.append(hit);
    return HttpResponse::json(QJsonObject{{"users", users}});
  });
}

void FriendsModule::seedDemo(const QDateTime& now) {
  auto user = [](const char* name) { return demoId(QStringLiteral("user:") + QLatin1String(name)); };
  befriend(user("alice"), user("bob"), now.addDays(-50));
  befriend(user("carol"), user("alice"), now.addDays(-20));
  addRequest(user("dave"), user("alice"), now.addSecs(-3 * 3600));
  // Friends from outside the demo servers, so the table has offline rows and the search
  // finds more than the server members.
  struct Extra {
    const char* username;
    const char* displayName;
    int lastSeenDays;
    int relation;  // 0 friend, 1 request sent by alice, 2 blocked by alice
  };
  const QList<Extra> extras{{"erin", "Erin Walsh", 3, 0},
                            {"frank", "Frank Osei", 45, 0},
                            {"gwen", "Gwen Ito", 400, 0},
                            {"hugo", "Hugo Brandt", 1, 1},
                            {"ivy", "Ivy Laine", 10, 2},
                            {"kit", "", 6, 2}};
  for (const Extra& extra : extras) {
    const QString id = user(extra.username);
    ctx.auth.createAccount(QLatin1String(extra.username) + "@ostrim.dev", extra.username,
                           QStringLiteral("ostrim-") + extra.username, extra.displayName, id);
    // operator[] would add an empty record for an unknown id, so the account has to be created
    // first.
    QJsonObject& record = ctx.store.users[id];
    record.insert("status", 0);
    // Someone who never set a display name.
    if (!*extra.displayName) record.insert("display_name", QJsonValue::Null);
    record.insert("last_seen_at", Store::isoTime(now.addDays(-extra.lastSeenDays)));
    // The friendship starts 30 days before the last visit, so nobody becomes a friend after they
    // were last seen: erin, seen 3 days ago, has been a friend for 33 days, and gwen for 430.
    if (extra.relation == 0) befriend(user("alice"), id, now.addDays(-extra.lastSeenDays - 30));
    if (extra.relation == 1) addRequest(user("alice"), id, now.addDays(-2));
    if (extra.relation == 2) addBlock(user("alice"), id);
  }
}

std::unique_ptr<DevModule> makeFriendsModule(DevContext& context) { return std::make_unique<FriendsModule>(context); }

}  // namespace ostrim::dev
