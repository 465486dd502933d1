#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace ostrim {

// The game room's two answers (a server's roster and one player's detail) as records.
// Every key is read through the lenient readers, so building never fails: what does not
// read takes the field's default, a nested object that is missing gives defaults or no
// record, and list elements that are not objects are dropped.

// Which statistics services the server has keys for.
struct SourcesAvailable {
    bool steam = false;
    bool leetify = true;
    bool faceit = false;

    static SourcesAvailable fromJson(const QJsonObject& json);
    bool operator==(const SourcesAvailable&) const = default;
};

// How each service answered for one player: "ok", "private", "not_found", "no_key", or
// anything else (also "unavailable") for no answer.
struct PlayerSources {
    QString steam = QStringLiteral("unavailable");
    QString leetify = QStringLiteral("unavailable");
    QString faceit = QStringLiteral("unavailable");

    static PlayerSources fromJson(const QJsonObject& json);
    // Why a service has nothing to show, in words; none for "ok".
    static std::optional<QString> explain(const QString& source, const QString& status);
    std::optional<QString> steamReason() const { return explain(QStringLiteral("Steam"), steam); }
    std::optional<QString> leetifyReason() const { return explain(QStringLiteral("Leetify"), leetify); }
    std::optional<QString> faceitReason() const { return explain(QStringLiteral("FACEIT"), faceit); }
    bool operator==(const PlayerSources&) const = default;
};

struct FaceitBadge {
    std::optional<qint64> level;
    std::optional<qint64> elo;
    // "leetify" when the level was learned through Leetify.
    QString via = QStringLiteral("faceit");

    static FaceitBadge fromJson(const QJsonObject& json);
    bool operator==(const FaceitBadge&) const = default;
};

// The three headline numbers, each with the name of the service it came from.
struct Headline {
    std::optional<double> kd;
    QString kdSource = QStringLiteral("none");
    std::optional<double> hsPct;
    QString hsSource = QStringLiteral("none");
    std::optional<double> winratePct;
    QString winrateSource = QStringLiteral("none");

    static Headline fromJson(const QJsonObject& json);
    bool operator==(const Headline&) const = default;
};

struct GameRoomPlayer {
    QString userId;
    QString username;
    std::optional<QString> personaName;
    std::optional<QString> avatarUrl;
    std::optional<QString> profileUrl;
    std::optional<QString> csrepUrl;
    std::optional<QString> leetifyUrl;
    std::optional<QString> faceitUrl;
    // "in_cs2", "in_game", "online", "offline"; "unknown" when absent.
    QString status = QStringLiteral("unknown");
    std::optional<QString> game;
    std::optional<qint64> premier;
    std::optional<double> leetifyRating;
    std::optional<FaceitBadge> faceit;
    Headline headline;
    PlayerSources sources;

    static GameRoomPlayer fromJson(const QJsonObject& json);
    bool inCs2() const { return status == u"in_cs2"; }
    // The Steam name, else the user name.
    QString displayName() const { return personaName.value_or(username); }
    bool operator==(const GameRoomPlayer&) const = default;
};

struct GameRoomRoster {
    // In the roster's order (status, then Premier).
    QList<GameRoomPlayer> players;
    qint64 memberCount = 0;
    qint64 linkedCount = 0;
    SourcesAvailable sourcesAvailable;

    static GameRoomRoster fromJson(const QJsonObject& json);
    // Players in CS2 first, then in another game, online, and the rest; within each, the
    // higher Premier rating first (none counting as 0). Stable.
    static void sortPlayers(QList<GameRoomPlayer>& players);
    bool operator==(const GameRoomRoster&) const = default;
};

struct SteamLifetime {
    std::optional<double> kd;
    std::optional<double> headshotPct;
    std::optional<double> accuracyPct;
    std::optional<qint64> matchesPlayed;
    std::optional<double> matchWinratePct;
    std::optional<qint64> hoursPlayed;

    static SteamLifetime fromJson(const QJsonObject& json);
    bool operator==(const SteamLifetime&) const = default;
};

struct CompetitiveRank {
    QString mapName;
    std::optional<qint64> rank;

    static CompetitiveRank fromJson(const QJsonObject& json);
    bool operator==(const CompetitiveRank&) const = default;
};

struct LeetifyMatch {
    std::optional<QString> id;
    std::optional<QDateTime> finishedAt;
    std::optional<QString> dataSource;
    std::optional<QString> outcome;
    std::optional<QString> mapName;
    // A fraction; shown times 100.
    std::optional<double> leetifyRating;
    std::optional<qint64> scoreA;
    std::optional<qint64> scoreB;
    std::optional<double> reactionTimeMs;
    std::optional<double> accuracyHead;

    static LeetifyMatch fromJson(const QJsonObject& json);
    bool operator==(const LeetifyMatch&) const = default;
};

struct LeetifyProfile {
    std::optional<QString> name;
    std::optional<qint64> totalMatches;
    std::optional<qint64> premier;
    std::optional<qint64> wingman;
    std::optional<double> leetifyRating;
    std::optional<double> aim;
    std::optional<double> positioning;
    std::optional<double> utility;
    QMap<QString, std::optional<double>> stats;
    QList<CompetitiveRank> competitive;
    QList<LeetifyMatch> recentMatches;

    static LeetifyProfile fromJson(const QJsonObject& json);
    // None when the key is missing or its value did not read.
    std::optional<double> stat(const QString& key) const { return stats.value(key, std::nullopt); }
    bool operator==(const LeetifyProfile&) const = default;
};

struct FaceitLifetime {
    std::optional<qint64> matches;
    std::optional<qint64> currentStreak;
    std::optional<qint64> longestStreak;
    // true = win.
    QList<bool> recentResults;
    std::optional<double> adr;

    static FaceitLifetime fromJson(const QJsonObject& json);
    bool operator==(const FaceitLifetime&) const = default;
};

struct FaceitMapStats {
    QString map = QStringLiteral("?");
    std::optional<qint64> matches;
    std::optional<double> winratePct;
    std::optional<double> avgKd;
    std::optional<double> avgKills;
    std::optional<double> avgHsPct;

    static FaceitMapStats fromJson(const QJsonObject& json);
    bool operator==(const FaceitMapStats&) const = default;
};

struct FaceitMatch {
    std::optional<QDateTime> startedAt;
    std::optional<QString> map;
    std::optional<QString> score;
    std::optional<QString> result;
    std::optional<qint64> kills;
    std::optional<qint64> deaths;
    std::optional<qint64> assists;
    std::optional<double> kd;
    std::optional<double> hsPct;
    std::optional<double> adr;
    std::optional<QString> gameMode;
    std::optional<QString> faceitUrl;

    static FaceitMatch fromJson(const QJsonObject& json);
    bool operator==(const FaceitMatch&) const = default;
};

struct FaceitProfile {
    std::optional<qint64> level;
    std::optional<qint64> elo;
    std::optional<FaceitLifetime> lifetime;
    QList<FaceitMapStats> maps;
    // Newest first.
    QList<FaceitMatch> matches;
    QString statsStatus = QStringLiteral("unavailable");
    QString matchesStatus = QStringLiteral("unavailable");

    static FaceitProfile fromJson(const QJsonObject& json);
    // The lifetime ADR, else the mean ADR of the matches that have one.
    std::optional<double> adr() const;
    bool operator==(const FaceitProfile&) const = default;
};

struct GameRoomPlayerDetail {
    GameRoomPlayer player;
    std::optional<SteamLifetime> steam;
    std::optional<LeetifyProfile> leetify;
    std::optional<FaceitProfile> faceit;

    static GameRoomPlayerDetail fromJson(const QJsonObject& json);
    bool operator==(const GameRoomPlayerDetail&) const = default;
};

} // namespace ostrim
