/*
 * Runs the game room's pure functions over tables of input and expected output, and
 * MatchCardModel::fromMetadata over JSON texts. A slot ending in _data fills the table; Qt Test
 * then calls the slot of the same name without the ending once per row, and QFETCH reads the row's
 * cells by column name. Colours are compared as Tint values or, where the function returns a fixed
 * colour, as plain QRgb numbers. No widget, server or clock takes part, so results depend on the
 * arguments alone.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

#include "features/game_room/game_format.h"
#include "features/game_room/match_card_model.h"

using namespace ostrim;
using namespace ostrim::game;

using OptDouble = std::optional<double>;
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(Tint)

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Makes the Tint from a pointer to member, so an expected colour names a slot of HalvoColors and
// holds without picking a theme.
Tint slot(QColor HalvoColors::*s) { return Tint::of(s); }
} // namespace

// The numbers, colours and phrases of the game room, and the match card read from metadata.
class GameFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<OptDouble>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << OptDouble() << 2 << "%" << "—";
        QTest::newRow("two decimals") << OptDouble(1.234) << 2 << "" << "1.23";
        QTest::newRow("half away from zero") << OptDouble(47.5) << 0 << "%" << "48%";
        // 2.5 is exact in binary, so this is a true tie. Rounding to even would give 2 here,
        // whereas 47.5 above gives 48 under either rule; this row and the negative one tell the
        // rules apart.
        QTest::newRow("another half") << OptDouble(2.5) << 0 << "" << "3";
        QTest::newRow("negative half") << OptDouble(-0.125) << 2 << "" << "-0.13";
        QTest::newRow("no grouping") << OptDouble(123456.0) << 1 << "" << "123456.0";
        QTest::newRow("pads decimals") << OptDouble(7) << 2 << "ms" << "7.00ms";
        QTest::newRow("NaN") << OptDouble(notANumber) << 1 << "" << "NaN";
    }
    void formats()
    {
        QFETCH(OptDouble, value);
        QFETCH(int, decimals);
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        QCOMPARE(fmt(value, decimals, suffix), text);
    }

    void formatsIntegersExactly()
    {
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A detour
        // through double would print 9007199254740992, so whole numbers must keep to a path of
        // their own.
        QCOMPARE(fmt(std::optional<qint64>(9007199254740993), 0), QStringLiteral("9007199254740993"));
        QCOMPARE(fmt(std::optional<qint64>(), 0), QStringLiteral("—"));
    }

    void premier_data()
    {
        // A cell must have exactly its column's type or Qt Test stops the run, hence the
        // qint64(...) casts and the u on the colours.
        QTest::addColumn<qint64>("rating");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("color");
        QTest::newRow("4,999 grey") << qint64(4999) << "4,999" << 0xFF8B9AA7u;
        QTest::newRow("5,000 light blue") << qint64(5000) << "5,000" << 0xFF5B9BD5u;
        QTest::newRow("blue") << qint64(14999) << "14,999" << 0xFF4B69D6u;
        QTest::newRow("purple") << qint64(15034) << "15,034" << 0xFF9B59D0u;
        QTest::newRow("magenta") << qint64(20000) << "20,000" << 0xFFC93CC9u;
        QTest::newRow("red") << qint64(29999) << "29,999" << 0xFFD64541u;
        QTest::newRow("gold from 30,000") << qint64(30000) << "30,000" << 0xFFC9A227u;
        QTest::newRow("small") << qint64(7) << "0,007" << 0xFF8B9AA7u;
        QTest::newRow("950") << qint64(950) << "0,950" << 0xFF8B9AA7u;
        // In C++ -1500 % 1000 is -500, so the sign has to be taken off the rest or the text would
        // read "-1,-500". A negative rating takes the lowest tier's colour.
        QTest::newRow("negative keeps a positive rest") << qint64(-1500) << "-1,500" << 0xFF8B9AA7u;
    }
    void premier()
    {
        QFETCH(qint64, rating);
        QFETCH(QString, text);
        QFETCH(uint, color);
        const PremierText parts = premierText(rating);
        // The two parts join with nothing between them and the rest is three characters long, so
        // the comma belongs to the thousands: 15034 gives "15," and "034".
        QCOMPARE(parts.thousands + parts.rest, text);
        QCOMPARE(parts.rest.size(), 3);
        QCOMPARE(premierTierColor(rating), QRgb(color));
    }

    void faceitLevels_data()
    {
        QTest::addColumn<qint64>("level");
        QTest::addColumn<uint>("color");
        // The bands are 1, 2 to 3, 4 to 7, 8 to 9 and 10; the rows take both ends of each, so a
        // limit moved by one shows up.
        QTest::newRow("1 grey") << qint64(1) << 0xFF8B9AA7u;
        QTest::newRow("2 green") << qint64(2) << 0xFF1CB300u;
        QTest::newRow("3 green") << qint64(3) << 0xFF1CB300u;
        QTest::newRow("4 yellow") << qint64(4) << 0xFFE0B000u;
        QTest::newRow("7 yellow") << qint64(7) << 0xFFE0B000u;
        QTest::newRow("8 orange") << qint64(8) << 0xFFFF6309u;
        QTest::newRow("9 orange") << qint64(9) << 0xFFFF6309u;
        QTest::newRow("10 red") << qint64(10) << 0xFFFE1F00u;
    }
    void faceitLevels()
    {
        QFETCH(qint64, level);
        QFETCH(uint, color);
        QCOMPARE(faceitLevelColor(level), QRgb(color));
    }

    void leetifyRatings_data()
    {
        QTest::addColumn<OptDouble>("rating");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Tint>("tint");
        QTest::newRow("none") << OptDouble() << "—" << slot(&HalvoColors::textMuted);
        QTest::newRow("zero is positive") << OptDouble(0.0) << "+0.00" << slot(&HalvoColors::success);
        QTest::newRow("negative") << OptDouble(-1.5) << "-1.50" << slot(&HalvoColors::danger);
        QTest::newRow("as stored") << OptDouble(2.345) << "+2.35" << slot(&HalvoColors::success);
    }
    void leetifyRatings()
    {
        QFETCH(OptDouble, rating);
        QFETCH(QString, text);
        QFETCH(Tint, tint);
        QCOMPARE(signedFixed(rating), text);
        QCOMPARE(leetifyRatingTint(rating), tint);
    }

    void colours_data()
    {
        QTest::addColumn<OptDouble>("pct");
        QTest::addColumn<Tint>("tint");
        QTest::newRow("none") << OptDouble() << slot(&HalvoColors::textMuted);
        QTest::newRow("50") << OptDouble(50) << slot(&HalvoColors::success);
        QTest::newRow("49.9") << OptDouble(49.9) << slot(&HalvoColors::textPrimary);
        QTest::newRow("45") << OptDouble(45) << slot(&HalvoColors::textPrimary);
        QTest::newRow("44.9") << OptDouble(44.9) << slot(&HalvoColors::danger);
        // Comparisons with NaN are false, so it counts neither as 50 or more nor as below 45 and
        // gets the middle colour, not the muted one of an absent value.
        QTest::newRow("NaN") << OptDouble(notANumber) << slot(&HalvoColors::textPrimary);
    }
    void colours()
    {
        QFETCH(OptDouble, pct);
        QFETCH(Tint, tint);
        QCOMPARE(winrateColor(pct), tint);
    }

    void results()
    {
        QCOMPARE(resultColor(QStringLiteral("win")), slot(&HalvoColors::success));
        QCOMPARE(resultColor(QStringLiteral("loss")), slot(&HalvoColors::danger));
        QCOMPARE(resultColor(QStringLiteral("Win")), slot(&HalvoColors::textMuted));
        QCOMPARE(resultColor(std::nullopt), slot(&HalvoColors::textMuted));
    }

    void mapNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pretty");
        QTest::newRow("de_ dropped") << "de_mirage" << "Mirage";
        QTest::newRow("other prefix kept") << "cs_office" << "Cs_office";
        // Dropping the prefix here would leave an empty name, so the text comes back as it was.
        QTest::newRow("prefix alone") << "de_" << "de_";
        QTest::newRow("plain") << "nuke" << "Nuke";
    }
    void mapNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, pretty);
        QCOMPARE(prettyMap(name), pretty);
        QCOMPARE(prettyMapName(std::nullopt), QStringLiteral("?"));
    }

    void relativeTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("future") << qint64(-600) << "a moment ago";
        QTest::newRow("44 s") << qint64(44) << "a moment ago";
        QTest::newRow("45 s") << qint64(45) << "a minute ago";
        QTest::newRow("89 s") << qint64(89) << "a minute ago";
        QTest::newRow("150 s rounds half up") << qint64(150) << "3 minutes ago";
        // 2670 s are 44.5 minutes. The limit of 45 is held against the unrounded value, so "45
        // minutes ago" can appear although 45 full minutes read "about an hour ago".
        QTest::newRow("44.5 min") << qint64(2670) << "45 minutes ago";
        QTest::newRow("45 min") << qint64(2700) << "about an hour ago";
        QTest::newRow("100 min") << qint64(6000) << "2 hours ago";
        QTest::newRow("23.5 h") << qint64(84600) << "24 hours ago";
        QTest::newRow("36 h") << qint64(129600) << "a day ago";
        QTest::newRow("2.5 days") << qint64(216000) << "3 days ago";
        QTest::newRow("40 days") << qint64(40 * 86400) << "about a month ago";
        // 75 days are 2.5 months of 30 days, which rounds to 3; in the last row 900 days are about
        // 2.47 years of 365 days, which rounds to 2.
        QTest::newRow("75 days") << qint64(75 * 86400) << "3 months ago";
        QTest::newRow("400 days") << qint64(400 * 86400) << "about a year ago";
        QTest::newRow("900 days") << qint64(900 * 86400) << "2 years ago";
    }
    void relativeTimes()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, phrase);
        // The present is passed in as a fixed moment, so the phrases do not depend on when the
        // test runs.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL);
        QCOMPARE(relativeTime(now.addSecs(-secondsAgo), now), phrase);
    }

    void sparklinePoints()
    {
        // 40 high: the drawing area is 34 high from y 3; the baseline 1 stretches the range.
        const SparklineGeometry g = sparklineGeometry({1.3, 0.8, 1.8}, 106, 40, 1.0);
        QCOMPARE(g.points.size(), 3);
        // The values span 0.8 to 1.8, a range of 1. 1.3 lies half way up, at y = 3 + 34 - 17 = 20;
        // the width 106 less a margin of 3 on both sides gives x = 3, 53 and 103.
        QCOMPARE(g.points[0], QPointF(3, 3 + 34 - 34 * 0.5));
        QCOMPARE(g.points[1].x(), 53.0);
        QCOMPARE(g.points[1].y(), 37.0);
        QCOMPARE(g.points[2], QPointF(103, 3));
        // The baseline 1.0 lies 0.2 of the way up: 37 - 6.8 = 30.2. QCOMPARE allows doubles a
        // small relative error.
        QCOMPARE(g.baselineY, 3 + 34 - 34 * 0.2);
        // A baseline above every value is still in range.
        QCOMPARE(sparklineGeometry({0.2, 0.4}, 56, 40, 1.0).baselineY, 3.0);
        // All on the baseline: a flat line there, no division by zero.
        const SparklineGeometry flat = sparklineGeometry({1.0, 1.0, 1.0}, 56, 40, 1.0);
        // With a range of zero each value counts as the bottom of the area, 3 + 34 = 37, and the
        // baseline falls on it too.
        QCOMPARE(flat.points[1].y(), 37.0);
        QCOMPARE(flat.baselineY, 37.0);
        QVERIFY(sparklineGeometry({1.0}, 56, 40, 1.0).points.isEmpty());
    }

    void matchCards_data()
    {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<Tint>("edge");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("round");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("kda");
        QTest::addColumn<QString>("caption");
        // This row fixes the defaults: without a status the match is live, without a round it is
        // the first, and numbers are 0. The text is wrapped in QByteArray because a plain literal
        // would be stored as a QString and not fit the column.
        QTest::newRow("bare") << QByteArray(R"({"kind":"cs2_match"})") << true << "LIVE" << slot(&HalvoColors::statusOnline)
                              << "unknown map" << "Round 1" << "0:0" << "0 / 0 / 0" << "K / D / A";
        // The card shows the metadata's round plus one: 13 becomes "Round 14". The score reads CT
        // first, and MVPs above 0 join the caption.
        QTest::newRow("live") << QByteArray(R"({"kind":"cs2_match","status":"live","map":"de_mirage","mode":"competitive",
                                               "round":13,"score_ct":7,"score_t":6,"kills":12,"deaths":8,"assists":3,"mvps":2})")
                              << true << "LIVE" << slot(&HalvoColors::statusOnline) << "de_mirage · competitive" << "Round 14"
                              << "7:6" << "12 / 8 / 3" << "K / D / A · 2 MVP";
        QTest::newRow("won") << QByteArray(R"({"status":"over","result":"win","score_ct":13,"score_t":9})") << false << "WIN"
                             << slot(&HalvoColors::success) << "unknown map" << "" << "13:9" << "0 / 0 / 0" << "K / D / A";
        QTest::newRow("final") << QByteArray(R"({"status":"over","mvps":0})") << false << "FINAL" << slot(&HalvoColors::textMuted)
                               << "unknown map" << "" << "0:0" << "0 / 0 / 0" << "K / D / A";
        // Numbers are cut, not rounded (7.9 gives 7, 1.5 gives 1), and values of another type
        // count as 0: the strings "7" and "3", and the true. The roster records differ here, as
        // they do read numbers out of strings.
        QTest::newRow("loose numbers") << QByteArray(R"({"score_ct":7.9,"score_t":"7","round":"3","kills":true,"mvps":1.5})")
                                       << true << "LIVE" << slot(&HalvoColors::statusOnline) << "unknown map" << "Round 1"
                                       << "7:0" << "0 / 0 / 0" << "K / D / A · 1 MVP";
        // 1e30 does not fit a qint64. It has to stop at the largest value, and the plus one must
        // not run over into a negative round.
        QTest::newRow("a round past the largest number")
            << QByteArray(R"({"kind":"cs2_match","round":1e30})") << true << "LIVE" << slot(&HalvoColors::statusOnline)
            << "unknown map" << "Round 9223372036854775807" << "0:0" << "0 / 0 / 0" << "K / D / A";
        QTest::newRow("empty map and mode") << QByteArray(R"({"map":"","mode":"","status":"OVER"})") << true << "LIVE"
                                            << slot(&HalvoColors::statusOnline) << "unknown map" << "Round 1" << "0:0"
                                            << "0 / 0 / 0" << "K / D / A";
    }
    void matchCards()
    {
        QFETCH(QByteArray, metadata);
        QFETCH(bool, live);
        QFETCH(QString, badge);
        QFETCH(Tint, edge);
        QFETCH(QString, map);
        QFETCH(QString, round);
        QFETCH(QString, score);
        QFETCH(QString, kda);
        QFETCH(QString, caption);
        const MatchCardModel card = MatchCardModel::fromMetadata(QJsonDocument::fromJson(metadata).object());
        QCOMPARE(card.live, live);
        QCOMPARE(card.badge, badge);
        QCOMPARE(card.edge, edge);
        QCOMPARE(card.mapLine, map);
        QCOMPARE(card.roundText, round);
        QCOMPARE(QStringLiteral("%1:%2").arg(card.scoreCt).arg(card.scoreT), score);
        QCOMPARE(card.kda, kda);
        QCOMPARE(card.kdaCaption, caption);
    }

    void matchCardSidesAndRounds()
    {
        auto read = [](const char* text) { return MatchCardModel::fromMetadata(QJsonDocument::fromJson(text).object()); };
        QVERIFY(read(R"({"team":"CT"})").ctMine);
        QVERIFY(read(R"({"team":"T"})").tMine);
        const MatchCardModel lower = read(R"({"team":"ct"})");
        QVERIFY(!lower.ctMine && !lower.tMine);
        // Entries that are not strings are skipped, so four entries give three rounds; the
        // "ct_win" ones are true, "t_win_bomb" is false.
        QCOMPARE(read(R"({"round_wins":["ct_win_elimination","t_win_bomb",5,"ct_win_time"]})").roundWinsCt,
                 (QList<bool>{true, false, true}));
        QVERIFY(read(R"({"round_wins":"ct_win"})").roundWinsCt.isEmpty());
        QCOMPARE(read(R"({"player_name":"bobT"})").playerName, QStringLiteral("bobT"));
        QCOMPARE(read(R"({"player_name":""})").playerName, std::nullopt);
    }

    void recognisesMatches()
    {
        QVERIFY(MatchCardModel::isMatch(QJsonObject{{"kind", "cs2_match"}}));
        QVERIFY(!MatchCardModel::isMatch(std::nullopt));
        QVERIFY(!MatchCardModel::isMatch(QJsonObject{}));
        QVERIFY(!MatchCardModel::isMatch(QJsonObject{{"kind", "CS2_MATCH"}}));
        QVERIFY(!MatchCardModel::isMatch(QJsonObject{{"kind", QJsonArray{"cs2_match"}}}));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it;
// without that the meta object, and with it the list of tests, would be missing.
QTEST_MAIN(GameFormatTest)
#include "tst_game_format.moc"
