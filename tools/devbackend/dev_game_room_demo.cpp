// The game room's demo data: the CS2 squad of "Night Shift Gaming" with every status, rank
// tier and gap in the statistics that the room can show, a second room on a server without
// Steam and FACEIT keys, who plays what, and live and finished match cards.

#include "demo_seed.h"
#include "dev_bot_messages.h"
#include "dev_game_room.h"
#include "dev_store.h"

#include <QJsonArray>

namespace ostrim::dev {

namespace {

// The id follows from the name alone, so other seeding code that asks demoId() for "user:bob"
// reaches the same account without a shared table. Renaming a demo user changes the id and cuts
// those references.
QString user(const char* name) { return demoId(QStringLiteral("user:") + QLatin1String(name)); }

// The pointers refer to string literals, so nothing here is owned or freed. The seeding loop wraps
// them in QLatin1String, which reads each byte as one character: a name with letters outside ASCII
// in a UTF-8 source file would come out garbled.
struct DemoPlayer {
  const char* name;
  const char* displayName;
  const char* steamId;
  const char* persona;
};

// The steamId column joins this table to seedStats(), which files the statistics under the same
// ids. An id changed in only one of the two places leaves a linked member without statistics. The
// persona is repeated by hand there too, in the links and the FACEIT match ids.
const QList<DemoPlayer> kPlayers{
    {"bob", "Bob Tanaka", "76561198000000002", "bobT"},
    {"dave", "Dave Okafor", "76561198000000004", "daveo"},
    {"erin", "Erin Vasquez", "76561198000000011", "erinv"},
    {"farid", "Farid Haddad", "76561198000000012", "farid"},
    {"greta", "Greta Lind", "76561198000000013", "gretaL"},
    {"hugo", "Hugo Marchetti", "76561198000000014", "hugo_m"},
    {"ines", "Ines Duarte", "76561198000000015", "inesd"},
    {"kim", "Kim Seo-yeon", "76561198000000016", "kimsy"},
};

// Without a FACEIT account the key is left out altogether, not set to null, so a reader has to
// test for its presence. The persona matters only for that FACEIT address; the other two are built
// from the Steam id.
QJsonObject links(const QString& steamId, const QString& persona, bool faceit = true) {
  QJsonObject l{{"leetify_url", "https://leetify.com/app/profile/" + steamId},
                {"csrep_url", "https://csrep.gg/player/" + steamId}};
  if (faceit) l.insert("faceit_url", "https://www.faceit.com/en/players/" + persona);
  return l;
}

// One source name is stamped on all three figures, so this fits only players whose numbers come
// from a single service. Hugo, who has a K/D ratio from Steam and nothing else, gets his object
// written out by hand.
QJsonObject headline(double kd, double hs, double win, const char* source) {
  return {{"kd", kd}, {"kd_source", source}, {"hs_pct", hs}, {"hs_source", source},
          {"winrate_pct", win}, {"winrate_source", source}};
}

// The values are status words, not flags: the data below uses "ok", "not_found", "private" and
// "unavailable". All three parameters have the same type, so swapped arguments compile without
// complaint; the order is Steam, Leetify, FACEIT.
QJsonObject sources(const char* steam, const char* leetify, const char* faceit) {
  return {{"steam", steam}, {"leetify", leetify}, {"faceit", faceit}};
}

// Only the three arguments differ between players; the other seven values are the same for
// everyone built through here. Hugo's "stats" object bypasses this function, so it holds just two
// keys, one of them as text.
QJsonObject skillStats(double reaction, double preaim, double spray) {
  return {{"reaction_time_ms", reaction},
          {"preaim", preaim},
          {"spray_accuracy", spray},
          {"counter_strafing_good_shots_ratio", 78.4},
          {"accuracy_enemy_spotted", 31.2},
          {"trade_kills_success_percentage", 46.5},
          {"traded_deaths_success_percentage", 38.9},
          {"flashbang_hit_foe_per_flashbang", 0.64},
          {"flashbang_leading_to_kill", 12.5},
          {"he_foes_damage_avg", 9.85}};
}

// FACEIT matches, newest first, `hoursAgo` apart; every third one sends its numbers as text,
// as the service sometimes does.
QJsonArray faceitMatches(const QDateTime& now, const QString& persona, int count, bool withLinks = true) {
  // The modulo below wraps this list, so a count above eight repeats maps instead of reading past
  // the end. Bob's eight matches show each map once.
  const QStringList maps{"de_mirage", "de_inferno", "de_nuke", "de_ancient", "de_anubis", "de_dust2", "de_vertigo", "de_train"};
  QJsonArray list;
  for (int i = 0; i < count; ++i) {
    // The result depends on the count as well as the index, so changing the length of a list
    // shifts which matches are lost. With count 8, index 0 gives 8 % 3 = 2, a win, and index 1
    // gives 15 % 3 = 0, a loss; indexes 4 and 7 are lost too.
    const bool win = (i * 7 + count) % 3 != 0;
    // Runs from 12 to 26. Since 7 and 15 share no factor, the value repeats only after fifteen
    // matches.
    const int kills = 12 + (i * 7) % 15;
    // Runs from 10 to 20 and so is never zero, which the division for "kd" below relies on. Index
    // 1 has 19 kills and 15 deaths: 1.2667 is rounded to 1.27.
    const int deaths = 10 + (i * 5) % 11;
    // The start time is a number of seconds since the epoch, while leetifyMatches() writes ISO
    // text. The ages are 3, 22 and 41 hours for the first three matches. The player's own score
    // comes first: with count 8, index 0 reads "13 / 5" and the loss at index 1 reads "7 / 13".
    // Indexes 3 and 7 are Wingman matches.
    QJsonObject m{{"match_id", QStringLiteral("1-%1-%2").arg(persona).arg(i)},
                  {"started_at", now.addSecs(-3600LL * (3 + i * 19)).toSecsSinceEpoch()},
                  {"map", maps[i % maps.size()]},
                  {"score", win ? QStringLiteral("13 / %1").arg(5 + i % 7) : QStringLiteral("%1 / 13").arg(6 + i % 6)},
                  {"result", win ? "win" : "loss"},
                  {"kd", std::round(100.0 * kills / deaths) / 100},
                  {"hs_pct", 38 + (i * 11) % 25},
                  {"adr", 68.0 + (i * 13) % 35},
                  {"game_mode", i % 4 == 3 ? "Wingman" : "5v5"}};
    // Just these three counts turn into text; "kd", "hs_pct" and "adr" stay numbers in the same
    // row. The first such row is index 2 with "26", "20" and "5", so a list needs at least three
    // matches to contain one. Ines, with one match, has none.
    if (i % 3 == 2) {
      m.insert("kills", QString::number(kills));
      m.insert("deaths", QString::number(deaths));
      m.insert("assists", QString::number(3 + i % 5));
    } else {
      m.insert("kills", kills);
      m.insert("deaths", deaths);
      m.insert("assists", 3 + i % 5);
    }
    // The last part of the address equals "match_id", so the two have to change together. Erin's
    // list is built with withLinks false and its rows lack the key.
    if (withLinks) m.insert("faceit_url", "https://www.faceit.com/en/cs2/room/1-" + persona + "-" + QString::number(i));
    list.append(m);
  }
  return list;
}

// Ten names allow ten rows without a repeat, which is what Bob asks for. "matches" falls by 5 a
// row, from 60 to 15 at the tenth; it would reach 0 at index 12 and go negative after that, so
// keep the count at twelve or less.
QJsonArray faceitMaps(int count) {
  const QStringList maps{"de_mirage", "de_inferno", "de_nuke", "de_ancient", "de_anubis", "de_dust2", "de_vertigo", "de_train",
                         "de_overpass", "cs_office"};
  QJsonArray list;
  for (int i = 0; i < count; ++i) {
    QJsonObject m{{"map", maps[i % maps.size()]},
                  {"matches", 60 - i * 5},
                  {"winrate_pct", 42.0 + (i * 7) % 16},
                  {"avg_kd", 0.9 + (i % 5) * 0.08},
                  {"avg_kills", 15.5 + (i % 4) * 1.25},
                  {"avg_hs_pct", 41.0 + i}};
    // The last row always lacks its K/D average, whatever the count: that is cs_office in Bob's
    // ten rows and de_nuke in Kim's three. Code that reads the table has to cope with the missing
    // key.
    if (i == count - 1) m.remove("avg_kd");
    list.append(m);
  }
  return list;
}

// Leetify's rows have their own shape: "map_name" instead of "map", "outcome" instead of "result",
// and the score as an array of two numbers, not as text. Code written for faceitMatches() cannot
// read them unchanged.
QJsonArray leetifyMatches(const QDateTime& now, int count) {
  const QStringList maps{"de_ancient", "de_mirage", "de_anubis", "de_inferno", "de_nuke", "de_dust2"};
  QJsonArray list;
  for (int i = 0; i < count; ++i) {
    // Indexes 1 and 4 are losses, independent of the count, unlike in faceitMatches().
    const bool win = i % 3 != 1;
    // The conditional picks a base before the slope is added: index 0 gives 0.0523, index 1 gives
    // -0.021 + 0.004 = -0.017. Index 5 gives -0.001 although that match is a win, so the sign of
    // the rating does not follow the outcome. Scores hold the player's own side first: [13, 6] at
    // index 0 and [9, 13] at index 1. Even indexes name FACEIT as the data source, odd ones
    // matchmaking.
    list.append(QJsonObject{{"id", QStringLiteral("lm-%1").arg(i)},
                            {"finished_at", Store::isoTime(now.addSecs(-3600LL * (5 + i * 30)))},
                            {"data_source", i % 2 ? "matchmaking" : "faceit"},
                            {"outcome", win ? "win" : "loss"},
                            {"map_name", maps[i % maps.size()]},
                            {"leetify_rating", (i % 4 == 1 ? -0.021 : 0.0523) + i * 0.004},
                            {"score", win ? QJsonArray{13, 6 + i % 6} : QJsonArray{8 + i % 4, 13}},
                            {"reaction_time_ms", 520 + i * 17},
                            {"accuracy_head", 17.5 + i}});
  }
  return list;
}

}  // namespace

// Uneven values here are part of the data, so keep them when editing. Bob's "recent_results" mixes
// true, false, "1" and 0, and one of his map ranks is null; Dave's top-level "premier" is text
// while the one inside "leetify" is a number. Bob's premier and Leetify ratings also differ
// between the top level (18250 and 2.35) and the "leetify" object (18100 and 2.1), which shows
// which of the two a view has read.
void GameRoomModule::seedStats() {
  // The ages of the listed matches count from this one reading of the clock, so the lists of all
  // players agree with each other.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Bob: every source answers, with more maps than the table shows.
  setStats("76561198000000002",
           {{"presence", "online"},
            {"premier", 18250},
            {"leetify_rating", 2.35},
            {"faceit", QJsonObject{{"level", 9}, {"elo", 2010}, {"via", "faceit"}, {"nickname", "bobT"}}},
            {"headline", headline(1.18, 47.5, 54.2, "faceit")},
            {"sources", sources("ok", "ok", "ok")},
            {"links", links("76561198000000002", "bobT")},
            {"steam", QJsonObject{{"kd", 1.05}, {"headshot_pct", 44.1}, {"accuracy_pct", 18.3}, {"matches_played", 1843},
                                  {"match_winrate_pct", 51.7}, {"hours_played", 2412}}},
            {"leetify", QJsonObject{{"name", "bobT"},
                                    {"total_matches", 412},
                                    {"premier", 18100},
                                    {"wingman", 14},
                                    {"leetify_rating", 2.1},
                                    {"rating", QJsonObject{{"aim", 71.4}, {"positioning", 58.2}, {"utility", 44.9}}},
                                    {"stats", skillStats(512, 6.8, 41)},
                                    {"competitive", QJsonArray{QJsonObject{{"map_name", "de_mirage"}, {"rank", 15}},
                                                               QJsonObject{{"map_name", "de_nuke"}, {"rank", 12}},
                                                               QJsonObject{{"map_name", "de_inferno"}, {"rank", QJsonValue::Null}},
                                                               QJsonObject{{"map_name", "de_ancient"}, {"rank", 13}}}},
                                    {"recent_matches", leetifyMatches(now, 5)}}},
            {"faceit_profile", QJsonObject{{"level", 9},
                                           {"elo", 2010},
                                           {"lifetime", QJsonObject{{"matches", 356}, {"current_streak", 3}, {"longest_streak", 11},
                                                                    {"recent_results", QJsonArray{true, true, false, "1", 0}},
                                                                    {"adr", 84.2}}},
                                           {"maps", faceitMaps(10)},
                                           {"matches", faceitMatches(now, "bobT", 8)},
                                           {"sections", QJsonObject{{"stats", "ok"}, {"matches", "ok"}}}}}});
  // Dave: no FACEIT account (his level comes through Leetify), so his matches are Leetify's.
  setStats("76561198000000004",
           {{"presence", "online"},
            {"premier", "24100"},
            {"leetify_rating", -0.85},
            {"faceit", QJsonObject{{"level", 7}, {"elo", 1620}, {"via", "leetify"}}},
            {"headline", headline(0.96, 41.0, 44.0, "leetify")},
            {"sources", sources("ok", "ok", "not_found")},
            {"links", links("76561198000000004", "daveo", false)},
            {"steam", QJsonObject{{"kd", 0.98}, {"headshot_pct", 39.9}, {"accuracy_pct", "16.1"}, {"matches_played", 960},
                                  {"match_winrate_pct", 47.2}, {"hours_played", 1200}}},
            {"leetify", QJsonObject{{"name", "daveo"},
                                    {"total_matches", 233},
                                    {"premier", 24100},
                                    {"leetify_rating", -0.85},
                                    {"aim", 62.0},
                                    {"rating", QJsonObject{{"positioning", 49.5}, {"utility", 71.0}}},
                                    {"stats", skillStats(588, 8.2, 35)},
                                    {"competitive", QJsonArray{QJsonObject{{"map_name", "de_anubis"}, {"rank", 11}}}},
                                    {"recent_matches", leetifyMatches(now, 6)}}}});
  // Erin: the gold tier and a level 10; Steam did not answer.
  setStats("76561198000000011",
           {{"presence", "online"},
            {"premier", 31500},
            {"leetify_rating", 5.1},
            {"faceit", QJsonObject{{"level", 10}, {"elo", 2890}, {"via", "faceit"}}},
            {"headline", headline(1.42, 55.3, 61.0, "faceit")},
            {"sources", sources("unavailable", "ok", "ok")},
            {"links", links("76561198000000011", "erinv")},
            {"leetify", QJsonObject{{"total_matches", 802}, {"leetify_rating", 5.1},
                                    {"rating", QJsonObject{{"aim", 92.5}, {"positioning", 84.1}, {"utility", 77.7}}},
                                    {"stats", skillStats(455, 4.9, 52)}}},
            {"faceit_profile", QJsonObject{{"level", 10},
                                           {"elo", 2890},
                                           {"lifetime", QJsonObject{{"matches", 1204}, {"current_streak", 7}, {"longest_streak", 19},
                                                                    {"recent_results", QJsonArray{true, true, true, true, false}}}},
                                           {"maps", faceitMaps(6)},
                                           {"matches", faceitMatches(now, "erinv", 4, false)},
                                           {"sections", QJsonObject{{"stats", "ok"}, {"matches", "ok"}}}}}});
  // Farid: a private Steam profile hides everything, his presence too.
  setStats("76561198000000012", {{"private", true}, {"sources", sources("private", "private", "private")}});
  // Greta: the lowest tier and level, every source answering with nothing to list.
  setStats("76561198000000013",
           {{"presence", "offline"},
            {"premier", 4999},
            {"leetify_rating", -1.5},
            {"faceit", QJsonObject{{"level", 1}, {"elo", 650}}},
            {"headline", headline(0.71, 29.4, 38.5, "leetify")},
            {"sources", sources("ok", "ok", "ok")},
            {"links", links("76561198000000013", "gretaL")},
            {"leetify", QJsonObject{{"total_matches", 12}, {"leetify_rating", -1.5}}},
            {"faceit_profile", QJsonObject{{"level", 1}, {"elo", 650}, {"sections", QJsonObject{{"stats", "ok"}, {"matches", "ok"}}}}}});
  // Hugo: in a game nobody could name, no FACEIT, one Leetify match with half a score.
  setStats("76561198000000014",
           {{"presence", "in_game"},
            {"premier", 7850},
            {"headline", QJsonObject{{"kd", 1.03}, {"kd_source", "steam"}}},
            {"sources", sources("ok", "ok", "not_found")},
            {"steam", QJsonObject{{"kd", 1.03}, {"headshot_pct", 36.0}, {"matches_played", 410}, {"hours_played", 655}}},
            {"leetify", QJsonObject{{"total_matches", 41},
                                    {"aim", "n/a"},
                                    {"rating", QJsonObject{{"aim", 55.0}, {"positioning", 60.5}}},
                                    {"stats", QJsonObject{{"reaction_time_ms", 601}, {"preaim", "11.4"}}},
                                    {"recent_matches", QJsonArray{QJsonObject{{"map_name", "cs_office"},
                                                                              {"outcome", "draw"},
                                                                              {"leetify_rating", 0.011},
                                                                              {"score", QJsonArray{9}},
                                                                              {"finished_at", Store::isoTime(now.addDays(-40))}}}}}}});
  // Ines: FACEIT's statistics did not answer, one match did; not on Leetify.
  setStats("76561198000000015",
           {{"presence", "online"},
            {"premier", 12034},
            {"leetify_rating", 0.0},
            {"faceit", QJsonObject{{"level", 3}, {"elo", 900}}},
            {"headline", headline(1.0, 44.0, 45.0, "faceit")},
            {"sources", sources("ok", "not_found", "ok")},
            {"links", links("76561198000000015", "inesd")},
            {"faceit_profile", QJsonObject{{"level", 3},
                                           {"elo", 900},
                                           {"matches", faceitMatches(now, "inesd", 1)},
                                           {"sections", QJsonObject{{"stats", "unavailable"}, {"matches", "ok"}}}}}});
  // Kim: FACEIT's match list did not answer and Leetify did not either.
  setStats("76561198000000016",
           {{"presence", "offline"},
            {"premier", 27400},
            {"leetify_rating", 1.2},
            {"faceit", QJsonObject{{"level", 8}, {"elo", 1850}}},
            {"headline", headline(1.11, 50.1, 49.0, "faceit")},
            {"sources", sources("ok", "unavailable", "ok")},
            {"links", links("76561198000000016", "kimsy")},
            {"steam", QJsonObject{{"kd", 1.09}, {"headshot_pct", 49.0}, {"accuracy_pct", 20.4}, {"matches_played", 2210},
                                  {"match_winrate_pct", 50.2}, {"hours_played", 3100}}},
            {"faceit_profile", QJsonObject{{"level", 8},
                                           {"elo", 1850},
                                           {"lifetime", QJsonObject{{"matches", 640}, {"current_streak", 0}, {"longest_streak", 6}}},
                                           {"maps", faceitMaps(3)},
                                           {"sections", QJsonObject{{"stats", "ok"}, {"matches", "unavailable"}}}}}});
}

// Posts the cards from oldest to newest: 26 hours, 5 hours, 3 hours and 20 minutes before now. A
// new card belongs at its place in time, so that the order of posting and the timestamps keep
// agreeing.
void GameRoomModule::seedMatches(const QDateTime& now) {
  const QString squad = demoId("channel:cs2");
  // Names are copied from the user records at the time of the call. For an id that is not in the
  // store, value() yields an empty object and the card would carry an author with blank names, so
  // the accounts must be inserted first.
  auto author = [this](const char* name) {
    const QJsonObject u = ctx.store.users.value(user(name));
    return BotAuthor{user(name), u.value("username").toString(), u.value("display_name").toString()};
  };
  // The text puts the player's own side first, while the fields are fixed to CT and T. Dave played
  // T with score_t 9 and score_ct 13, hence "9 : 13". This card has no "round_wins", so it also
  // covers a finished match without a round history.
  postBotMessage(ctx.store, nullptr, author("dave"), squad, "Match over on de_nuke: loss 9 : 13",
                 {{"kind", "cs2_match"}, {"status", "over"}, {"result", "loss"}, {"map", "de_nuke"}, {"mode", "competitive"},
                  {"team", "T"}, {"round", 21}, {"score_ct", 13}, {"score_t", 9}, {"kills", 15}, {"deaths", 18},
                  {"assists", 4}, {"mvps", 0}, {"player_name", "daveo"}},
                 now.addSecs(-26 * 3600));
  // Erin ended on CT, so here the text follows score_ct and then score_t. This is the finished
  // card with the fullest set of fields, "round_wins" included.
  postBotMessage(ctx.store, nullptr, author("erin"), squad, "Match over on de_inferno: win 13 : 9",
                 {{"kind", "cs2_match"}, {"status", "over"}, {"result", "win"}, {"map", "de_inferno"}, {"mode", "premier"},
                  {"team", "CT"}, {"round", 21}, {"score_ct", 13}, {"score_t", 9}, {"kills", 27}, {"deaths", 12},
                  {"assists", 6}, {"mvps", 5}, {"player_name", "erinv"},
                  {"round_wins", QJsonArray{"ct_win_elimination", "ct_win_defuse", "t_win_bomb", "ct_win_time",
                                            "t_win_elimination", "ct_win_elimination", "ct_win_elimination", "t_win_bomb",
                                            "ct_win_elimination", "t_win_elimination", "ct_win_defuse", "t_win_bomb",
                                            "ct_win_elimination", "t_win_elimination", "ct_win_elimination", "ct_win_time",
                                            "t_win_bomb", "ct_win_elimination", "t_win_elimination", "ct_win_defuse",
                                            "ct_win_elimination"}}},
                 now.addSecs(-5 * 3600));
  // A tie at 12 : 12 carries no "result" key, and the text names no score either. Team, round,
  // kills and player name are absent too, which makes this the sparsest card a reader has to
  // handle.
  postBotMessage(ctx.store, nullptr, author("hugo"), squad, "Match over on de_train",
                 {{"kind", "cs2_match"}, {"status", "over"}, {"map", "de_train"}, {"score_ct", 12}, {"score_t", 12}},
                 now.addSecs(-3 * 3600));
  // A live card has no "result". Its numbers belong together: "round_wins" holds 13 entries, 7 for
  // CT and 6 for T, matching "round" 13 and the score of 7 : 6. Change one and the others need to
  // follow. No entry in tracking_ is made for this match.
  postBotMessage(ctx.store, nullptr, author("bob"), squad, "Live on de_mirage: 7 : 6",
                 {{"kind", "cs2_match"}, {"status", "live"}, {"map", "de_mirage"}, {"mode", "competitive"}, {"team", "CT"},
                  {"round", 13}, {"score_ct", 7}, {"score_t", 6}, {"kills", 12}, {"deaths", 8}, {"assists", 3},
                  {"mvps", 2}, {"player_name", "bobT"},
                  {"round_wins", QJsonArray{"ct_win_elimination", "t_win_bomb", "t_win_elimination", "ct_win_defuse",
                                            "ct_win_elimination", "t_win_bomb", "ct_win_time", "t_win_elimination",
                                            "ct_win_elimination", "t_win_bomb", "ct_win_elimination", "t_win_elimination",
                                            "ct_win_elimination"}}},
                 now.addSecs(-20 * 60));
}

// Accounts come first, then memberships and Steam links, the second room, the statistics and at
// last the cards. The ids are derived from names, so the steps can refer to each other's records
// without passing anything along.
void GameRoomModule::seedDemo(const QDateTime& now) {
  Store& store = ctx.store;
  const QString night = demoId("server:night");
  for (const DemoPlayer& p : kPlayers) {
    const QString id = user(p.name);
    // An account that is already in the store keeps its profile; only missing ones are created,
    // with a null avatar and a last visit one day ago.
    if (!store.users.contains(id)) {
      store.users.insert(id, {{"id", id},
                              {"username", QLatin1String(p.name)},
                              {"display_name", QLatin1String(p.displayName)},
                              {"avatar_url", QJsonValue::Null},
                              {"status_text", QJsonValue::Null},
                              {"status", 0},
                              {"last_seen_at", Store::isoTime(now.addDays(-1))},
                              {"created_at", Store::isoTime(now.addDays(-200))}});
    }
    // The same care for memberships: an existing one keeps its nickname, role and joining date.
    // value() only looks, whereas members[night] in the insert creates the server's member table
    // if there is none yet.
    if (!store.members.value(night).contains(id)) {
      store.members[night].insert(id, {{"user_id", id},
                                       {"nickname", QJsonValue::Null},
                                       {"role_id", QJsonValue::Null},
                                       {"joined_at", Store::isoTime(now.addDays(-30))}});
    }
    // Written without a check, so an earlier link of the same user is replaced. The avatar is read
    // back from the store because an account that was already there may have one; accounts created
    // above pass on null.
    store.steamLinks.insert(id, {{"steam_id64", QLatin1String(p.steamId)},
                                 {"persona_name", QLatin1String(p.persona)},
                                 {"avatar_url", store.users.value(id).value("avatar_url")},
                                 {"profile_url", QStringLiteral("https://steamcommunity.com/profiles/") + QLatin1String(p.steamId)}});
  }
  // A member who has not linked Steam counts in the room without a row.
  const QString jonas = user("jonas");
  // He is kept out of kPlayers because the loop above gives everyone in it a Steam link. Unlike
  // there, an existing record under this id is overwritten.
  store.users.insert(jonas, {{"id", jonas}, {"username", "jonas"}, {"display_name", "Jonas Berg"}, {"avatar_url", QJsonValue::Null},
                             {"status_text", QJsonValue::Null}, {"status", 0}, {"last_seen_at", QJsonValue::Null},
                             {"created_at", Store::isoTime(now.addDays(-90))}});
  // The membership is what makes him count on this server; the user record alone would not tie him
  // to it.
  store.members[night].insert(jonas, {{"user_id", jonas}, {"nickname", QJsonValue::Null}, {"role_id", QJsonValue::Null},
                                      {"joined_at", Store::isoTime(now.addDays(-20))}});

  // A second room, on a server without Steam and FACEIT keys.
  const QString hq = demoId("server:hq");
  // The category id is needed twice, as the key of the record and as the channel's "category_id".
  // If the two differed, the channel would point to a category that does not exist.
  const QString games = demoId("category:hq-games");
  store.categories.insert(games, {{"id", games}, {"server_id", hq}, {"name", "Games"}, {"position", 4}});
  const QString scrims = demoId("channel:scrims");
  // The "game" type is what marks the channel as a game room. Its "server_id" has to name the same
  // server as the category and the setSources() call below, or the room would not show the reduced
  // set of services.
  store.channels.insert(scrims, {{"id", scrims}, {"server_id", hq}, {"name", "Scrims"}, {"type", "game"},
                                 {"category_id", games}, {"topic", QJsonValue::Null}, {"position", 0}, {"unread_count", 0},
                                 {"last_message_id", QJsonValue::Null}, {"last_message_at", QJsonValue::Null},
                                 {"created_at", Store::isoTime(now.addDays(-10))}});
  // The flags stand for Steam, Leetify and FACEIT in that order, so only Leetify is left on. The
  // night server gets no such call and stays at the default of all three.
  setSources(hq, false, true, false);

  seedStats();
  // Written straight into the map because setActivity() would announce the change at once. Hugo
  // gets no entry although his statistics say "in_game": that is how he appears in a game without
  // a name.
  activity_.insert(user("bob"), QStringLiteral("Counter-Strike 2"));
  activity_.insert(user("dave"), QStringLiteral("Factorio"));
  // Must come after the loop over kPlayers, since the card authors' names are looked up in the
  // user records it creates.
  seedMatches(now);
}

}  // namespace ostrim::dev
