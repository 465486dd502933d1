/*
 * Reads JSON into the game room's records and checks what comes out when keys are missing, empty
 * or of another type. QJsonDocument parses the text and the fromJson function of the record under
 * test turns it into fields, from which functions such as adr() derive their answers. Numbers
 * written as strings are accepted, text that is no number counts as missing, and list entries that
 * are no objects are dropped. The roster is sorted while it is read, so its order is part of what
 * fromJson promises.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "features/game_room/game_room_records.h"

using namespace ostrim;

namespace {

// Invalid text gives an empty object rather than an error, so a slip in a literal shows up as a
// record full of defaults.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

QStringList idsOf(const QList<GameRoomPlayer>& players)
{
    QStringList ids;
    for (const GameRoomPlayer& p : players) {
        ids << p.userId;
    }
    return ids;
}

} // namespace

// The roster and detail answers as records: defaults, fallbacks and the roster's order.
class GameRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortsTheRoster_data()
    {
        QTest::addColumn<QByteArray>("players");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("premier within a status") << QByteArray(R"([{"user_id":"a","status":"online","premier":12000},
                                                                  {"user_id":"b","status":"online","premier":15500}])")
                                                 << QStringList{"b", "a"};
        // The rank of the status decides first (in_cs2, in_game, online, offline); Premier only
        // orders players of one rank, so 30000 offline still comes last.
        QTest::newRow("status before premier")
            << QByteArray(R"([{"user_id":"off","status":"offline","premier":30000},
                             {"user_id":"on","status":"online","premier":12000},
                             {"user_id":"game","status":"in_game"},
                             {"user_id":"cs","status":"in_cs2","premier":1}])")
            << QStringList{"cs", "game", "on", "off"};
        // "IN_CS2" is no known status and ranks below online, so its 9000 points do not lift it
        // over a player without a rating.
        QTest::newRow("letter case of the status counts")
            << QByteArray(R"([{"user_id":"upper","status":"IN_CS2","premier":9000},{"user_id":"on","status":"online"}])")
            << QStringList{"on", "upper"};
        // The string "5" is read as 5 and the missing rating as 0, which puts -10 below a player
        // who has none.
        QTest::newRow("no premier counts as 0")
            << QByteArray(R"([{"user_id":"none","status":"online"},{"user_id":"low","status":"online","premier":"5"},
                             {"user_id":"negative","status":"online","premier":-10}])")
            << QStringList{"low", "none", "negative"};
        // The first player has no status. Were unknown ranked below offline, the second would
        // lead; with equal ranks Premier decides, 2 before 1.
        QTest::newRow("unknown and offline rank alike")
            << QByteArray(R"([{"user_id":"x","premier":2},{"user_id":"y","status":"offline","premier":1}])")
            << QStringList{"x", "y"};
    }
    void sortsTheRoster()
    {
        QFETCH(QByteArray, players);
        QFETCH(QStringList, order);
        const QJsonObject answer{{"players", QJsonDocument::fromJson(players).array()}};
        QCOMPARE(idsOf(GameRoomRoster::fromJson(answer).players), order);
    }

    void explains_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason"); // null: none
        QTest::newRow("ok") << "Steam" << "ok" << QString();
        QTest::newRow("private, whatever the source") << "FACEIT" << "private" << "Steam profile is private.";
        QTest::newRow("FACEIT not found") << "FACEIT" << "not_found" << "No FACEIT account linked to this Steam id.";
        QTest::newRow("Leetify not found") << "Leetify" << "not_found" << "Not on Leetify yet.";
        QTest::newRow("no key") << "Steam" << "no_key" << "Steam is not configured on this server.";
        QTest::newRow("unavailable") << "Leetify" << "unavailable" << "Leetify didn't answer — try Refresh.";
        QTest::newRow("anything else") << "FACEIT" << "OK" << "FACEIT didn't answer — try Refresh.";
    }
    void explains()
    {
        QFETCH(QString, source);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        QCOMPARE(PlayerSources::explain(source, status), reason.isNull() ? std::nullopt : std::optional<QString>(reason));
    }

    void emptyAnswersTakeDefaults()
    {
        const GameRoomRoster roster = GameRoomRoster::fromJson({});
        QVERIFY(roster.players.isEmpty());
        QCOMPARE(roster.memberCount, 0);
        QCOMPARE(roster.linkedCount, 0);
        // The three sources do not share one default: with nothing in the answer the second field
        // is true and the others are false.
        QCOMPARE(roster.sourcesAvailable, (SourcesAvailable{false, true, false}));

        // The number and the string in the list are dropped, which leaves one player. value(0)
        // gives a default record instead of failing should the list be empty.
        const GameRoomPlayer bare = GameRoomRoster::fromJson(json(R"({"players":[{"user_id":"u"}, 7, "x"]})")).players.value(0);
        QCOMPARE(GameRoomRoster::fromJson(json(R"({"players":[{"user_id":"u"}, 7, "x"]})")).players.size(), 1);
        QCOMPARE(bare.status, QStringLiteral("unknown"));
        QCOMPARE(bare.headline.kdSource, QStringLiteral("none"));
        QCOMPARE(bare.headline.winrateSource, QStringLiteral("none"));
        QCOMPARE(bare.sources.steamReason(), QStringLiteral("Steam didn't answer — try Refresh."));
        QCOMPARE(bare.sources.faceitReason(), QStringLiteral("FACEIT didn't answer — try Refresh."));
        QVERIFY(!bare.faceit);

        // A section of the wrong type, here a string and an array, is no section: the optional
        // stays empty rather than holding a profile of defaults.
        const GameRoomPlayerDetail detail = GameRoomPlayerDetail::fromJson(json(R"({"faceit":"n/a","leetify":[]})"));
        QVERIFY(!detail.faceit);
        QVERIFY(!detail.leetify);
        QVERIFY(detail.player.userId.isEmpty());
        QVERIFY(detail.player.username.isEmpty());
        QCOMPARE(detail.player.status, QStringLiteral("unknown"));
    }

    void readsFallbacks()
    {
        // (Built, not parsed: moc takes the "//" of an address inside a raw string for a comment.)
        const GameRoomPlayer p = GameRoomPlayer::fromJson({{"profile_url", ""},
                                                           {"steam_url", "https://steamcommunity.com/id/x"},
                                                           {"faceit", QJsonObject{{"level", "7"}}},
                                                           {"premier", "15034"}});
        QCOMPARE(p.profileUrl, QStringLiteral("https://steamcommunity.com/id/x"));
        QCOMPARE(p.premier, 15034);
        QCOMPARE(p.faceit->level, 7);
        QCOMPARE(p.faceit->via, QStringLiteral("faceit"));
        QCOMPARE(p.displayName(), QString());

        QCOMPARE(SourcesAvailable::fromJson(json(R"({"leetify":"0"})")).leetify, false);
        // Strings work as flags too, but not as words: "0" above is false, while "no" and "true"
        // are both true, as is the number 1.
        QCOMPARE(SourcesAvailable::fromJson(json(R"({"leetify":"no","steam":1,"faceit":"true"})")),
                 (SourcesAvailable{true, true, true}));
    }

    void readsLeetify()
    {
        const LeetifyProfile l = LeetifyProfile::fromJson(json(R"({
            "aim": "strong", "positioning": null, "rating": {"aim": 80, "positioning": 55.5, "utility": "40"},
            "stats": {"preaim": "6.5", "spray_accuracy": "n/a"},
            "recent_matches": [{"score": [13]}, {"score": "13-7"}, {"score": [13, "7"]}, 4]})"));
        QCOMPARE(l.aim, std::nullopt); // present but unreadable: "rating" is not looked at
        // A null at the top falls back to the same key in "rating", and so does a missing one:
        // utility comes from the string "40" there.
        QCOMPARE(l.positioning, 55.5);
        QCOMPARE(l.utility, 40.0);
        QCOMPARE(l.stat("preaim"), 6.5);
        QCOMPARE(l.stat("spray_accuracy"), std::nullopt);
        QCOMPARE(l.stat("missing"), std::nullopt);
        QCOMPARE(l.recentMatches.size(), 3);
        QCOMPARE(l.recentMatches[0].scoreA, 13);
        // A score is read by its place in an array: [13] fills the first side alone, the text
        // "13-7" is not split, and [13, "7"] reads the string as a number.
        QCOMPARE(l.recentMatches[0].scoreB, std::nullopt);
        QCOMPARE(l.recentMatches[1].scoreA, std::nullopt);
        QCOMPARE(l.recentMatches[2].scoreB, 7);
    }

    void readsFaceit()
    {
        const FaceitProfile withLifetime = FaceitProfile::fromJson(json(R"({"lifetime":{"matches":3}})"));
        // Without "sections" the status follows the data: a lifetime object means the statistics
        // answered, missing matches mean unavailable. The string "none" below is no such object,
        // and an explicit "sections" is taken as it stands.
        QCOMPARE(withLifetime.statsStatus, QStringLiteral("ok"));
        QCOMPARE(withLifetime.matchesStatus, QStringLiteral("unavailable"));
        const FaceitProfile bare = FaceitProfile::fromJson(json(R"({"lifetime":"none"})"));
        QCOMPARE(bare.statsStatus, QStringLiteral("unavailable"));
        const FaceitProfile sections = FaceitProfile::fromJson(json(R"({"sections":{"stats":"no_key","matches":"ok"}})"));
        QCOMPARE(sections.statsStatus, QStringLiteral("no_key"));
        QCOMPARE(sections.matchesStatus, QStringLiteral("ok"));
        QCOMPARE(FaceitMapStats::fromJson({}).map, QStringLiteral("?"));
    }

    void meanAdr_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<double>("adr"); // negative: none
        QTest::newRow("lifetime first") << QByteArray(R"({"lifetime":{"adr":77},"matches":[{"adr":90}]})") << 77.0;
        // The match without an ADR is left out, not counted as 0: (80 + 90) / 2 = 85, where three
        // matches would give about 56.7.
        QTest::newRow("mean of the matches that have one")
            << QByteArray(R"({"matches":[{"adr":80},{},{"adr":"90"}]})") << 85.0;
        QTest::newRow("lifetime without one") << QByteArray(R"({"lifetime":{},"matches":[{"adr":60}]})") << 60.0;
        QTest::newRow("none anywhere") << QByteArray(R"({"matches":[{}]})") << -1.0;
    }
    void meanAdr()
    {
        QFETCH(QByteArray, profile);
        QFETCH(double, adr);
        const std::optional<double> expected = adr < 0 ? std::nullopt : std::optional<double>(adr);
        QCOMPARE(FaceitProfile::fromJson(QJsonDocument::fromJson(profile).object()).adr(), expected);
    }
};

QTEST_MAIN(GameRecordsTest)
#include "tst_game_records.moc"
