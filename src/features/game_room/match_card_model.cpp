/*
 * Turns loosely typed metadata into finished texts, colours and counts, so the widget that shows
 * them needs no parsing. Texts go through str and numbers through integer, and a missing or
 * wrongly typed field leads to a fallback rather than an error. Callers can ask isMatch first,
 * since fromMetadata does not check the kind itself.
 */
#include "features/game_room/match_card_model.h"

#include <limits>

#include <QJsonArray>

#include "features/game_room/lenient_json.h"

namespace ostrim {

bool MatchCardModel::isMatch(const std::optional<QJsonObject>& metadata)
{
    return metadata && metadata->value(QLatin1String("kind")) == QJsonValue(QStringLiteral("cs2_match"));
}

std::optional<QString> MatchCardModel::str(const QJsonObject& metadata, const char* key)
{
    const QJsonValue v = metadata.value(QLatin1String(key));
    if (v.isString() && !v.toString().isEmpty()) {
        return v.toString();
    }
    return std::nullopt;
}

qint64 MatchCardModel::integer(const QJsonObject& metadata, const char* key)
{
    // Only numbers count here: a text that reads as a number still gives 0.
    const QJsonValue v = metadata.value(QLatin1String(key));
    return v.isDouble() ? asInt(v).value_or(0) : 0;
}

MatchCardModel MatchCardModel::fromMetadata(const QJsonObject& m)
{
    MatchCardModel card;
    // A missing, empty or non-text status compares unequal to "over", so such a card counts as
    // live.
    card.live = str(m, "status") != u"over";
    const std::optional<QString> result = str(m, "result");
    if (card.live) {
        card.edge = Tint::of(&HalvoColors::statusOnline);
        card.badge = QStringLiteral("LIVE");
        // Counted from 0 on the wire, from 1 on the card; the largest number stays as it is.
        const qint64 round = integer(m, "round");
        // The check keeps the addition from overflowing a signed 64-bit integer. A missing round
        // reads as 0 and shows "Round 1".
        card.roundText = QStringLiteral("Round ")
                         + QString::number(round < std::numeric_limits<qint64>::max() ? round + 1 : round);
    } else {
        card.edge = game::resultColor(result);
        card.badge = result.value_or(QStringLiteral("final")).toUpper();
    }
    card.mapLine = str(m, "map").value_or(QStringLiteral("unknown map"));
    if (const std::optional<QString> mode = str(m, "mode")) {
        card.mapLine += QStringLiteral(" · ") + *mode;
    }
    card.scoreCt = integer(m, "score_ct");
    card.scoreT = integer(m, "score_t");
    const QJsonValue team = m.value(QLatin1String("team"));
    // The match is exact; with any other team both flags stay false and neither side is starred.
    card.ctMine = team == QJsonValue(QStringLiteral("CT"));
    card.tMine = team == QJsonValue(QStringLiteral("T"));
    card.kda = QStringLiteral("%1 / %2 / %3").arg(integer(m, "kills")).arg(integer(m, "deaths")).arg(integer(m, "assists"));
    const qint64 mvps = integer(m, "mvps");
    card.kdaCaption = mvps < 1 ? QStringLiteral("K / D / A") : QStringLiteral("K / D / A · %1 MVP").arg(mvps);
    card.playerName = str(m, "player_name");
    const QJsonValue rounds = m.value(QLatin1String("round_wins"));
    if (rounds.isArray()) {
        for (const QJsonValue& round : rounds.toArray()) {
            if (round.isString()) {
                // Any text without the "ct_" prefix counts as a T win, while entries that are not
                // text are skipped: "ct_a", null, "t_b" gives true, false.
                card.roundWinsCt.append(round.toString().startsWith(QLatin1String("ct_")));
            }
        }
    }
    return card;
}

} // namespace ostrim
