/*
 * Maps the game room's two JSON answers to records. GameRoomRoster::fromJson and
 * GameRoomPlayerDetail::fromJson are the entry points; they hand nested objects to the other
 * records through recordsAt for lists and recordAt for optional single objects. Beyond plain
 * reading, the code also orders the roster, picks fallback keys, infers a status and averages ADR.
 */
#include "features/game_room/game_room_records.h"

#include <algorithm>

#include <QJsonArray>

#include "core/network/answer_list.h"
#include "features/game_room/lenient_json.h"

namespace ostrim {

namespace {

// A missing key gives an Undefined value and not a null one; skill() checks for both.
QJsonValue at(const QJsonObject& json, const char* key) { return json.value(QLatin1String(key)); }

QString textOr(const QJsonObject& json, const char* key, const QString& fallback)
{
    return asString(at(json, key)).value_or(fallback);
}

// The records built from each object of the list under `key`, in order.
template <class Record>
QList<Record> recordsAt(const QJsonObject& json, const char* key)
{
    QList<Record> out;
    for (const QJsonObject& element : asMapList(at(json, key))) {
        out.append(Record::fromJson(element));
    }
    return out;
}

// Gives no record when the value is not an object, so "not sent" stays distinct from a record full
// of defaults. Callers that want the defaults pass an empty object to fromJson instead.
template <class Record>
std::optional<Record> recordAt(const QJsonObject& json, const char* key)
{
    if (const std::optional<QJsonObject> object = asMap(at(json, key))) {
        return Record::fromJson(*object);
    }
    return std::nullopt;
}

// A Leetify skill: the top-level value when one is there (even one that does not read),
// else the one under "rating".
std::optional<double> skill(const QJsonObject& json, const char* key)
{
    const QJsonValue top = at(json, key);
    if (!top.isUndefined() && !top.isNull()) {
        return asDouble(top);
    }
    // Without a "rating" object the lookup runs on an empty one and finds nothing, so no separate
    // check is needed.
    return asDouble(asMap(at(json, "rating")).value_or(QJsonObject{}).value(QLatin1String(key)));
}

// Lower ranks sort first. "offline", "unknown" and any unlisted status share rank 3, so only the
// Premier rating separates them.
int statusRank(const QString& status)
{
    if (status == u"in_cs2") {
        return 0;
    }
    if (status == u"in_game") {
        return 1;
    }
    if (status == u"online") {
        return 2;
    }
    return 3;
}

} // namespace

SourcesAvailable SourcesAvailable::fromJson(const QJsonObject& json)
{
    SourcesAvailable s;
    // Falling back to the member's own value keeps the defaults in the struct alone: an empty
    // object gives Steam false, Leetify true and FACEIT false.
    s.steam = asBool(at(json, "steam")).value_or(s.steam);
    s.leetify = asBool(at(json, "leetify")).value_or(s.leetify);
    s.faceit = asBool(at(json, "faceit")).value_or(s.faceit);
    return s;
}

PlayerSources PlayerSources::fromJson(const QJsonObject& json)
{
    PlayerSources s;
    s.steam = textOr(json, "steam", s.steam);
    s.leetify = textOr(json, "leetify", s.leetify);
    s.faceit = textOr(json, "faceit", s.faceit);
    return s;
}

// The source is the display name and goes straight into the text: "Leetify" with "not_found" gives
// "Not on Leetify yet." A status not listed here, such as "unavailable", reaches the last line and
// reads as no answer.
std::optional<QString> PlayerSources::explain(const QString& source, const QString& status)
{
    if (status == u"ok") {
        return std::nullopt;
    }
    if (status == u"private") {
        return QStringLiteral("Steam profile is private.");
    }
    if (status == u"not_found") {
        // Must match the spelling that faceitReason() passes, or the general wording is used.
        if (source == u"FACEIT") {
            return QStringLiteral("No FACEIT account linked to this Steam id.");
        }
        return QStringLiteral("Not on ") + source + QStringLiteral(" yet.");
    }
    if (status == u"no_key") {
        return source + QStringLiteral(" is not configured on this server.");
    }
    return source + QStringLiteral(" didn't answer — try Refresh.");
}

// Level and elo are read independently, so a badge can exist with either or both missing.
FaceitBadge FaceitBadge::fromJson(const QJsonObject& json)
{
    FaceitBadge b;
    b.level = asInt(at(json, "level"));
    b.elo = asInt(at(json, "elo"));
    b.via = textOr(json, "via", b.via);
    return b;
}

// Each number and its source are read apart: a missing number does not reset the source's name.
Headline Headline::fromJson(const QJsonObject& json)
{
    Headline h;
    h.kd = asDouble(at(json, "kd"));
    h.kdSource = textOr(json, "kd_source", h.kdSource);
    h.hsPct = asDouble(at(json, "hs_pct"));
    h.hsSource = textOr(json, "hs_source", h.hsSource);
    h.winratePct = asDouble(at(json, "winrate_pct"));
    h.winrateSource = textOr(json, "winrate_source", h.winrateSource);
    return h;
}

GameRoomPlayer GameRoomPlayer::fromJson(const QJsonObject& json)
{
    GameRoomPlayer p;
    p.userId = textOr(json, "user_id", {});
    p.username = textOr(json, "username", {});
    p.personaName = asString(at(json, "persona_name"));
    p.avatarUrl = asString(at(json, "avatar_url"));
    p.profileUrl = asString(at(json, "profile_url"));
    // "steam_url" is a second choice, read only when "profile_url" gave no text.
    if (!p.profileUrl) {
        p.profileUrl = asString(at(json, "steam_url"));
    }
    p.csrepUrl = asString(at(json, "csrep_url"));
    p.leetifyUrl = asString(at(json, "leetify_url"));
    p.faceitUrl = asString(at(json, "faceit_url"));
    p.status = textOr(json, "status", p.status);
    p.game = asString(at(json, "game"));
    p.premier = asInt(at(json, "premier"));
    p.leetifyRating = asDouble(at(json, "leetify_rating"));
    // The badge is optional, but the headline and sources below always exist: without their
    // objects they hold "none" and "unavailable" as texts.
    p.faceit = recordAt<FaceitBadge>(json, "faceit");
    p.headline = Headline::fromJson(asMap(at(json, "headline")).value_or(QJsonObject{}));
    p.sources = PlayerSources::fromJson(asMap(at(json, "sources")).value_or(QJsonObject{}));
    return p;
}

void GameRoomRoster::sortPlayers(QList<GameRoomPlayer>& players)
{
    // Status outweighs rating: a player in CS2 without a rating comes before one online with
    // 20000. A rating of 0 ties with none, and ties keep the order they came in.
    std::stable_sort(players.begin(), players.end(), [](const GameRoomPlayer& a, const GameRoomPlayer& b) {
        const int ra = statusRank(a.status);
        const int rb = statusRank(b.status);
        if (ra != rb) {
            return ra < rb;
        }
        return a.premier.value_or(0) > b.premier.value_or(0);
    });
}

GameRoomRoster GameRoomRoster::fromJson(const QJsonObject& json)
{
    GameRoomRoster r;
    // uniqueById runs before the sort, so it sees the players in the backend's order and not by
    // status.
    r.players = uniqueById(recordsAt<GameRoomPlayer>(json, "players"));
    sortPlayers(r.players);
    // The counts are taken from the answer and not from the list, so they need not equal the
    // number of players.
    r.memberCount = asInt(at(json, "member_count")).value_or(0);
    r.linkedCount = asInt(at(json, "linked_count")).value_or(0);
    r.sourcesAvailable = SourcesAvailable::fromJson(asMap(at(json, "sources_available")).value_or(QJsonObject{}));
    return r;
}

SteamLifetime SteamLifetime::fromJson(const QJsonObject& json)
{
    SteamLifetime s;
    s.kd = asDouble(at(json, "kd"));
    s.headshotPct = asDouble(at(json, "headshot_pct"));
    s.accuracyPct = asDouble(at(json, "accuracy_pct"));
    s.matchesPlayed = asInt(at(json, "matches_played"));
    s.matchWinratePct = asDouble(at(json, "match_winrate_pct"));
    s.hoursPlayed = asInt(at(json, "hours_played"));
    return s;
}

CompetitiveRank CompetitiveRank::fromJson(const QJsonObject& json)
{
    // Filled by position, so the values must follow the member order: map name, then rank.
    return {textOr(json, "map_name", {}), asInt(at(json, "rank"))};
}

LeetifyMatch LeetifyMatch::fromJson(const QJsonObject& json)
{
    LeetifyMatch m;
    m.id = asString(at(json, "id"));
    m.finishedAt = asDate(at(json, "finished_at"));
    m.dataSource = asString(at(json, "data_source"));
    m.outcome = asString(at(json, "outcome"));
    m.mapName = asString(at(json, "map_name"));
    m.leetifyRating = asDouble(at(json, "leetify_rating"));
    const QJsonValue score = at(json, "score");
    // [13, 7] gives 13 and 7, and [13] sets only scoreA. Anything that is not a list leaves both
    // empty, and elements after the second are ignored.
    if (score.isArray()) {
        const QJsonArray list = score.toArray();
        if (!list.isEmpty()) {
            m.scoreA = asInt(list.at(0));
        }
        if (list.size() >= 2) {
            m.scoreB = asInt(list.at(1));
        }
    }
    m.reactionTimeMs = asDouble(at(json, "reaction_time_ms"));
    m.accuracyHead = asDouble(at(json, "accuracy_head"));
    return m;
}

LeetifyProfile LeetifyProfile::fromJson(const QJsonObject& json)
{
    LeetifyProfile l;
    l.name = asString(at(json, "name"));
    l.totalMatches = asInt(at(json, "total_matches"));
    l.premier = asInt(at(json, "premier"));
    l.wingman = asInt(at(json, "wingman"));
    l.leetifyRating = asDouble(at(json, "leetify_rating"));
    // The three skills may sit at the top level or under "rating"; skill() looks in both places.
    l.aim = skill(json, "aim");
    l.positioning = skill(json, "positioning");
    l.utility = skill(json, "utility");
    const QJsonObject stats = asMap(at(json, "stats")).value_or(QJsonObject{});
    // The keys are not fixed here: whatever the answer holds is kept by name. A value that does
    // not read still gets an entry, holding none, which stat() reports just like a missing key.
    for (auto it = stats.begin(); it != stats.end(); ++it) {
        l.stats.insert(it.key(), asDouble(it.value()));
    }
    l.competitive = recordsAt<CompetitiveRank>(json, "competitive");
    l.recentMatches = recordsAt<LeetifyMatch>(json, "recent_matches");
    return l;
}

FaceitLifetime FaceitLifetime::fromJson(const QJsonObject& json)
{
    FaceitLifetime f;
    f.matches = asInt(at(json, "matches"));
    f.currentStreak = asInt(at(json, "current_streak"));
    f.longestStreak = asInt(at(json, "longest_streak"));
    f.recentResults = asBoolList(at(json, "recent_results"));
    f.adr = asDouble(at(json, "adr"));
    return f;
}

// A map without a name keeps the "?" placeholder, so its row still has a label.
FaceitMapStats FaceitMapStats::fromJson(const QJsonObject& json)
{
    FaceitMapStats m;
    m.map = textOr(json, "map", m.map);
    m.matches = asInt(at(json, "matches"));
    m.winratePct = asDouble(at(json, "winrate_pct"));
    m.avgKd = asDouble(at(json, "avg_kd"));
    m.avgKills = asDouble(at(json, "avg_kills"));
    m.avgHsPct = asDouble(at(json, "avg_hs_pct"));
    return m;
}

FaceitMatch FaceitMatch::fromJson(const QJsonObject& json)
{
    FaceitMatch m;
    m.startedAt = asDate(at(json, "started_at"));
    m.map = asString(at(json, "map"));
    // The score stays one text here, unlike LeetifyMatch, which splits it into two numbers.
    m.score = asString(at(json, "score"));
    m.result = asString(at(json, "result"));
    m.kills = asInt(at(json, "kills"));
    m.deaths = asInt(at(json, "deaths"));
    m.assists = asInt(at(json, "assists"));
    m.kd = asDouble(at(json, "kd"));
    m.hsPct = asDouble(at(json, "hs_pct"));
    m.adr = asDouble(at(json, "adr"));
    m.gameMode = asString(at(json, "game_mode"));
    m.faceitUrl = asString(at(json, "faceit_url"));
    return m;
}

FaceitProfile FaceitProfile::fromJson(const QJsonObject& json)
{
    FaceitProfile f;
    f.level = asInt(at(json, "level"));
    f.elo = asInt(at(json, "elo"));
    f.lifetime = recordAt<FaceitLifetime>(json, "lifetime");
    f.maps = recordsAt<FaceitMapStats>(json, "maps");
    f.matches = recordsAt<FaceitMatch>(json, "matches");
    const QJsonObject sections = asMap(at(json, "sections")).value_or(QJsonObject{});
    // An explicit section status wins. Without one, a lifetime record counts as proof that the
    // statistics arrived and gives "ok". This needs lifetime to be read first.
    f.statsStatus = asString(sections.value(QLatin1String("stats")))
                        .value_or(f.lifetime ? QStringLiteral("ok") : QStringLiteral("unavailable"));
    // Nothing is inferred from the match list: without a status text this is "unavailable".
    f.matchesStatus = asString(sections.value(QLatin1String("matches"))).value_or(QStringLiteral("unavailable"));
    return f;
}

// A lifetime value is returned as it is, without looking at the matches.
std::optional<double> FaceitProfile::adr() const
{
    if (lifetime && lifetime->adr) {
        return lifetime->adr;
    }
    double sum = 0;
    int count = 0;
    for (const FaceitMatch& m : matches) {
        // Matches without an ADR are left out and not counted as 0: 80, none and 90 give 170 / 2 =
        // 85.
        if (m.adr) {
            sum += *m.adr;
            ++count;
        }
    }
    // Without this check, no usable match would mean 0 / 0, a NaN in place of an absent value.
    if (count == 0) {
        return std::nullopt;
    }
    return sum / count;
}

GameRoomPlayerDetail GameRoomPlayerDetail::fromJson(const QJsonObject& json)
{
    GameRoomPlayerDetail d;
    // The player is always built, from defaults if need be, while each service's record below
    // stays empty when its object is missing. A detail can thus hold a player and no statistics.
    d.player = GameRoomPlayer::fromJson(asMap(at(json, "player")).value_or(QJsonObject{}));
    d.steam = recordAt<SteamLifetime>(json, "steam");
    d.leetify = recordAt<LeetifyProfile>(json, "leetify");
    d.faceit = recordAt<FaceitProfile>(json, "faceit");
    return d;
}

} // namespace ostrim
