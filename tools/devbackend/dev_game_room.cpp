/*
 * Turns what members play into rosters and live match cards. setActivity() keeps one game per user
 * and publishes changes to the user's own topic and their servers, while joined() replays the
 * current games to a newcomer. playerFor() builds a roster row on request from the linked account,
 * stored or generated statistics and the sources the server has. Live tracking begins with the
 * setup route, which ties a token to one user and channel; a report posted with that token goes
 * through ingest(), which posts, updates or closes the match's card and remembers it in the
 * token's tracking entry.
 */
#include "dev_game_room.h"

#include "demo_seed.h"
#include "dev_auth.h"
#include "dev_bot_messages.h"
#include "dev_http.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <algorithm>

namespace ostrim::dev {

namespace {

const QString kCs2 = QStringLiteral("Counter-Strike 2");
const QStringList kServices{"steam", "leetify", "faceit"};

HttpResponse unauthorized() { return HttpResponse::error(401, "Unauthorized"); }

// A stable number in [0, range) for a seed, so generated statistics do not change between runs.
int pick(const QString& seed, int range) {
  // Reads the first four hash bytes as one big-endian number: bytes 01 02 03 04 give 16909060, and
  // with a range of 80 the result is 20. The quint8 cast keeps a byte above 127 from being
  // sign-extended over the higher bits. range must be above zero, as it is the divisor.
  const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
  quint32 n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | quint8(hash[i]);
  return int(n % quint32(range));
}

double round1(double v) { return std::round(v * 10) / 10; }
double round2(double v) { return std::round(v * 100) / 100; }

// What a member linked without statistics of their own shows: Steam's lifetime counters,
// nothing from the other two yet.
QJsonObject generatedStats(const QString& steamId) {
  // Each figure adds its own suffix to the seed, so a player's numbers differ from one another yet
  // repeat on every call. A pick of 20 gives a kd of 0.9; the range runs from 0.7 to 1.49.
  const double kd = round2(0.7 + pick(steamId + "kd", 80) / 100.0);
  const double hs = round1(35 + pick(steamId + "hs", 200) / 10.0);
  return {{"presence", "offline"},
          {"headline", QJsonObject{{"kd", kd}, {"kd_source", "steam"}, {"hs_pct", hs}, {"hs_source", "steam"}}},
          {"sources", QJsonObject{{"steam", "ok"}, {"leetify", "not_found"}, {"faceit", "not_found"}}},
          {"steam", QJsonObject{{"kd", kd},
                                {"headshot_pct", hs},
                                {"accuracy_pct", round1(14 + pick(steamId + "acc", 80) / 10.0)},
                                {"matches_played", 200 + pick(steamId + "m", 1500)},
                                {"match_winrate_pct", round1(44 + pick(steamId + "w", 120) / 10.0)},
                                {"hours_played", 300 + pick(steamId + "h", 3000)}}}};
}

// JSON keys are strings, and as strings "10" sorts before "2", so the round numbers are converted
// and sorted as integers. The result holds just the values in playing order: keys 1, 2 and 10 give
// a list of three.
QJsonArray roundWinsOf(const QJsonObject& wins) {
  QList<std::pair<int, QString>> rounds;
  for (auto it = wins.begin(); it != wins.end(); ++it) rounds.append({it.key().toInt(), it.value().toString()});
  std::sort(rounds.begin(), rounds.end());
  QJsonArray list;
  for (const auto& [number, side] : rounds) list.append(side);
  return list;
}

// The data block decides what the game puts in its reports, and ingest() depends on it: without
// player_match_stats the kills and deaths on a card would stay 0, and without map_round_wins its
// round list would stay empty.
QString gsiConfig(const QString& ingestUrl) {
  return QStringLiteral(
             "\"Ostrim live match tracking\"\n"
             "{\n"
             " \"uri\" \"%1\"\n"
             " \"timeout\" \"5.0\"\n"
             " \"buffer\" \"0.1\"\n"
             " \"throttle\" \"0.5\"\n"
             " \"heartbeat\" \"30.0\"\n"
             " \"data\"\n"
             " {\n"
             "  \"provider\" \"1\"\n"
             "  \"map\" \"1\"\n"
             "  \"round\" \"1\"\n"
             "  \"player_id\" \"1\"\n"
             "  \"player_state\" \"1\"\n"
             "  \"player_match_stats\" \"1\"\n"
             "  \"map_round_wins\" \"1\"\n"
             " }\n"
             "}\n")
      .arg(ingestUrl);
}

}  // namespace

// ---- who plays what ----

void GameRoomModule::setActivity(const QString& userId, const QString& game) {
  // Reports keep coming during a match, so an unchanged game stops here and nothing is published.
  // An empty game means not playing and is kept as no entry at all, so clearing twice is silent
  // too.
  if (activity_.value(userId) == game) return;
  if (game.isEmpty())
    activity_.remove(userId);
  else
    activity_.insert(userId, game);
  const QJsonObject payload{{"user_id", userId}, {"game", game.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(game)}};
  ctx.realtime.publish("user:" + userId, "game_activity", payload);
  for (const QString& serverId : ctx.store.serverIdsOf(userId))
    ctx.realtime.publish("server:" + serverId, "game_activity", payload);
}

std::optional<QString> GameRoomModule::refuseJoin(const QString& userId, const QString& topic) {
  // A user's own topic carries what only they may see.
  if (topic.startsWith(QLatin1String("user:")) && topic.mid(5) != userId) return QStringLiteral("unauthorized");
  return std::nullopt;
}

void GameRoomModule::joined(const QString&, const QString& topic, const SendToJoiner& send) {
  if (!topic.startsWith(QLatin1String("server:"))) return;
  // A joiner hears only changes from now on; what is being played already comes first.
  const QMap<QString, QJsonObject> members = ctx.store.members.value(topic.mid(7));
  for (auto it = members.cbegin(); it != members.cend(); ++it)
    if (const QString game = activity_.value(it.key()); !game.isEmpty())
      send("game_activity", {{"user_id", it.key()}, {"game", game}});
}

// ---- rosters ----

void GameRoomModule::setSources(const QString& serverId, bool steam, bool leetify, bool faceit) {
  sources_.insert(serverId, {{"steam", steam}, {"leetify", leetify}, {"faceit", faceit}});
}

void GameRoomModule::setStats(const QString& steamId64, const QJsonObject& stats) { stats_.insert(steamId64, stats); }

// A server without an entry counts as having all three sources, so setSources() is needed just to
// take some away.
QJsonObject GameRoomModule::sourcesOf(const QString& serverId) const {
  return sources_.value(serverId, {{"steam", true}, {"leetify", true}, {"faceit", true}});
}

// The first match wins: a game known to this backend, then a private profile, then Steam's
// presence, then a live connection. A private player with a known game therefore still shows as
// in_cs2 or in_game.
QString GameRoomModule::statusOf(const QString& userId, const QJsonObject& stats) const {
  const QString game = activity_.value(userId);
  if (game == kCs2) return QStringLiteral("in_cs2");
  if (!game.isEmpty()) return QStringLiteral("in_game");
  // Presence behind a private profile cannot be seen.
  if (stats.value("private").toBool()) return QStringLiteral("unknown");
  // Steam saying the player is in a game tells more than a connection to us.
  const QString presence = stats.value("presence").toString(QStringLiteral("offline"));
  // These two presences outrank the connection, the others do not: a connected player whose stored
  // presence is offline shows as online.
  if (presence == u"in_game" || presence == u"in_cs2") return presence;
  if (ctx.realtime.isOnline(userId)) return QStringLiteral("online");
  return presence;
}

// Expects a user with a Steam link; both routes that call this check for one first. Stored
// statistics replace the generated ones as a whole and are not merged with them.
QJsonObject GameRoomModule::playerFor(const QString& serverId, const QString& userId) const {
  const QJsonObject link = ctx.store.steamLinks.value(userId);
  const QString steamId = link.value("steam_id64").toString();
  const QJsonObject stats = stats_.value(steamId, generatedStats(steamId));
  const QJsonObject available = sourcesOf(serverId);
  // The server's sources override the player's own result: a service marked ok in the statistics
  // becomes no_key when the server lacks it, and ok() below reads this merged copy.
  QJsonObject sources = stats.value("sources").toObject();
  for (const QString& service : kServices)
    if (!available.value(service).toBool()) sources.insert(service, "no_key");
  auto ok = [&](const char* service) { return sources.value(QLatin1String(service)).toString() == u"ok"; };

  const QJsonObject user = ctx.store.users.value(userId);
  QJsonObject player{{"user_id", userId},
                     {"username", user.value("username")},
                     {"persona_name", link.value("persona_name")},
                     {"avatar_url", link.value("avatar_url")},
                     {"profile_url", link.value("profile_url")},
                     {"steam_id64", steamId},
                     {"profile_private", stats.value("private").toBool()},
                     {"status", statusOf(userId, stats)},
                     {"headline", stats.value("headline")},
                     {"sources", sources}};
  const QString game = activity_.value(userId);
  // Counter-Strike 2 needs no name here, because the status in_cs2 already says it.
  if (!game.isEmpty() && game != kCs2) player.insert("game", game);
  const QJsonObject links = stats.value("links").toObject();
  for (auto it = links.begin(); it != links.end(); ++it) player.insert(it.key(), it.value());
  // The Premier rating is public on the player's game profile; the rating is Leetify's own.
  if (stats.contains("premier")) player.insert("premier", stats.value("premier"));
  if (ok("leetify") && stats.contains("leetify_rating")) player.insert("leetify_rating", stats.value("leetify_rating"));
  // Faceit data marked as coming via leetify is shown even if the faceit source itself is not ok.
  if (stats.value("faceit").isObject() && (ok("faceit") || stats.value("faceit").toObject().value("via").toString() == u"leetify"))
    player.insert("faceit", stats.value("faceit"));
  return player;
}

// Tokens are the map's keys, so finding one by user and channel takes a scan. An empty result
// tells the setup route to make a new token.
QString GameRoomModule::trackingToken(const QString& userId, const QString& channelId) const {
  for (auto it = tracking_.cbegin(); it != tracking_.cend(); ++it)
    if (it->userId == userId && it->channelId == channelId) return it.key();
  return {};
}

void GameRoomModule::addRoutes(Router& router) {
  Store& store = ctx.store;

  // The viewer may look into a server's room only as its member.
  auto room = [this, &store](const HttpRequest& request, QString* serverId) -> std::optional<HttpResponse> {
    // Returns the refusal, or nothing when the viewer may go on, and then serverId is filled in
    // for the caller. Login is checked first, then the server, then membership, giving 401, 404
    // and 403.
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    *serverId = request.params.value(0);
    if (!store.servers.contains(*serverId)) return HttpResponse::error(404, "Server not found");
    if (!store.members.value(*serverId).contains(viewer))
      return HttpResponse::error(403, "You are not a member of this server.");
    return std::nullopt;
  };

  router.add("GET", "/api/servers/*/game-room", [this, &store, room](const HttpRequest& request) {
    QString serverId;
    if (auto refused = room(request, &serverId)) return *refused;
    QJsonArray players;
    const QMap<QString, QJsonObject> members = store.members.value(serverId);
    for (auto it = members.cbegin(); it != members.cend(); ++it)
      if (store.steamLinks.contains(it.key())) players.append(playerFor(serverId, it.key()));
    return HttpResponse::json(QJsonObject{{"players", players},
                                          {"member_count", members.size()},
                                          {"linked_count", players.size()},
                                          {"sources_available", sourcesOf(serverId)}});
  });

  router.add("GET", "/api/servers/*/game-room/players/*", [this, &store, room](const HttpRequest& request) {
    QString serverId;
    if (auto refused = room(request, &serverId)) return *refused;
    const QString userId = request.params.value(1);
    if (!store.members.value(serverId).contains(userId) || !store.steamLinks.contains(userId))
      return HttpResponse::error(404, "Player not found");
    const QJsonObject player = playerFor(serverId, userId);
    const QString steamId = store.steamLinks.value(userId).value("steam_id64").toString();
    const QJsonObject stats = stats_.value(steamId, generatedStats(steamId));
    // Taken from the finished player and not from stats, so a service the server lacks is no_key
    // here as well and its section stays out.
    const QJsonObject sources = player.value("sources").toObject();
    QJsonObject detail{{"player", player}, {"fetched_at", Store::isoTime(QDateTime::currentDateTimeUtc())}};
    if (sources.value("steam").toString() == u"ok" && stats.value("steam").isObject()) detail.insert("steam", stats.value("steam"));
    if (sources.value("leetify").toString() == u"ok" && stats.value("leetify").isObject()) detail.insert("leetify", stats.value("leetify"));
    if (sources.value("faceit").toString() == u"ok" && stats.value("faceit_profile").isObject())
      detail.insert("faceit", stats.value("faceit_profile"));
    return HttpResponse::json(detail);
  });

  // The config carries the one credential of the ingest in its address; the backend's log
  // names paths only, never their queries.
  router.add("POST", "/api/steam/gsi/setup", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString channelId = request.jsonObject().value_or(QJsonObject{}).value("channel_id").toString();
    const QJsonObject channel = store.channels.value(channelId);
    if (channel.isEmpty()) return HttpResponse::error(404, "Channel not found");
    if (!canSeeChannel(store, viewer, channelId)) return HttpResponse::error(403, "You are not a member of this server.");
    if (channel.value("type").toString() != u"game")
      return HttpResponse::error(422, "Live tracking works in game channels only.");
    if (!store.steamLinks.contains(viewer)) return HttpResponse::error(409, "Link your Steam account first.");
    // A second setup for the same user and channel hands back the first token, so a config file
    // already installed keeps working.
    QString token = trackingToken(viewer, channelId);
    if (token.isEmpty()) {
      token = randomToken();
      tracking_.insert(token, {viewer, channelId, {}, {}, false});
    }
    const QString url = ctx.baseUrl.toString() + QStringLiteral("/api/steam/gsi/ingest?token=") + token;
    return HttpResponse::json(QJsonObject{{"filename", "gamestate_integration_ostrim.cfg"}, {"config", gsiConfig(url)}});
  });

  // What the game posts while it runs: the token in the address says who and where.
  router.add("POST", "/api/steam/gsi/ingest", [this, &store](const HttpRequest& request) {
    const auto it = tracking_.find(request.query.queryItemValue("token", QUrl::FullyDecoded));
    if (it == tracking_.end()) return HttpResponse::error(401, "Unknown live-tracking token.");
    // Checked on each report, since the Steam link or the access to the channel may have gone
    // after the token was handed out.
    if (!store.steamLinks.contains(it->userId) || !canSeeChannel(store, it->userId, it->channelId))
      return HttpResponse::error(403, "Live tracking is no longer allowed here.");
    // ingest() changes the stored entry itself, so the next report finds the match state. A body
    // that yields no JSON object becomes an empty state, which reads as no map and ends the match.
    return HttpResponse::json(ingest(*it, request.jsonObject().value_or(QJsonObject{})));
  });
}

QJsonObject GameRoomModule::ingest(Tracking& tracking, const QJsonObject& state) {
  const QJsonObject map = state.value("map").toObject();
  // In the menus the game reports no map: the match, if any, has ended there.
  if (map.isEmpty()) {
    endMatch(tracking);
    return {{"ok", true}};
  }
  const QJsonObject player = state.value("player").toObject();
  const QJsonObject stats = player.value("match_stats").toObject();
  const QString team = player.value("team").toString();
  const int ct = map.value("team_ct").toObject().value("score").toInt();
  const int t = map.value("team_t").toObject().value("score").toInt();
  const bool over = map.value("phase").toString() == u"gameover";
  const QString mapName = map.value("name").toString();
  // The game goes on reporting a finished match until the map unloads; a report of play
  // after that, or on another map, is the next match.
  if (!tracking.messageId.isEmpty() && ((tracking.over && !over) || tracking.map != mapName)) endMatch(tracking);
  // Has to follow endMatch(), which clears the activity; the other way round, a player going
  // straight into the next match would show as not playing until another report came.
  setActivity(tracking.userId, kCs2);
  QJsonObject meta{{"kind", "cs2_match"},
                   {"status", over ? "over" : "live"},
                   {"map", map.value("name")},
                   {"mode", map.value("mode")},
                   {"team", team},
                   {"round", map.value("round").toInt()},
                   {"score_ct", ct},
                   {"score_t", t},
                   {"kills", stats.value("kills").toInt()},
                   {"deaths", stats.value("deaths").toInt()},
                   {"assists", stats.value("assists").toInt()},
                   {"mvps", stats.value("mvps").toInt()},
                   {"player_name", player.value("name")},
                   {"round_wins", roundWinsOf(map.value("round_wins").toObject())}};
  if (over) {
    // Scores are kept per side, so the player's team picks which one is theirs: CT 13 and T 9 is a
    // win for a CT player and a loss for a T player.
    const int mine = team == u"CT" ? ct : t;
    const int theirs = team == u"CT" ? t : ct;
    meta.insert("result", mine > theirs ? "win" : mine < theirs ? "loss" : "tie");
  }
  const QString content = over ? QStringLiteral("Match over on %1: %2 %3 : %4").arg(mapName, meta.value("result").toString()).arg(ct).arg(t)
                               : QStringLiteral("Live on %1: %2 : %3").arg(mapName).arg(ct).arg(t);
  // Empty when the match has no card yet, and also when the message is gone from the store; either
  // way a new card is posted below.
  const QJsonObject card = ctx.store.messages.value(tracking.messageId);
  if (!card.isEmpty()) {
    // The same report again changes nothing the card shows.
    if (card.value("metadata").toObject() != meta || card.value("content").toString() != content)
      updateBotMessage(ctx.store, &ctx.realtime, tracking.messageId, meta, content);
  } else {
    const QJsonObject user = ctx.store.users.value(tracking.userId);
    const BotAuthor author{tracking.userId, user.value("username").toString(), user.value("display_name").toString()};
    tracking.messageId = postBotMessage(ctx.store, &ctx.realtime, author, tracking.channelId, content, meta);
  }
  // Stored last, because the test for a new match above needs the values of the previous report.
  // Once over is set, another gameover report on the same map keeps the card, while a live one
  // starts the next.
  tracking.map = mapName;
  tracking.over = over;
  return {{"ok", true}, {"message_id", tracking.messageId}};
}

// A match left before its end keeps no live card: it shows as over, without a result.
void GameRoomModule::endMatch(Tracking& tracking) {
  // Each report from the menus leads here, often with no match tracked: then there is no card and
  // just the state is reset. A card already over is left alone, which keeps its result.
  const QJsonObject card = ctx.store.messages.value(tracking.messageId);
  QJsonObject meta = card.value("metadata").toObject();
  if (!card.isEmpty() && meta.value("status").toString() != u"over") {
    meta.insert("status", "over");
    updateBotMessage(ctx.store, &ctx.realtime, tracking.messageId, meta,
                     QStringLiteral("Match ended on %1").arg(meta.value("map").toString()));
  }
  // With messageId empty, the next report that has a map posts a new card instead of changing this
  // one.
  tracking.messageId.clear();
  tracking.map.clear();
  tracking.over = false;
  setActivity(tracking.userId, {});
}

void GameRoomModule::addTestRoutes(Router& router) {
  // Goes through setActivity(), so it publishes the same events as a game report; a body without a
  // game clears the activity.
  router.add("POST", "/__test/game-activity", [this](const HttpRequest& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    setActivity(body.value("user_id").toString(), body.value("game").toString());
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });
}

std::unique_ptr<DevModule> makeGameRoomModule(DevContext& context) { return std::make_unique<GameRoomModule>(context); }

}  // namespace ostrim::dev
