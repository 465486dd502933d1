/*
 * Turns the game room's numbers, results, map names and dates into text, colours and chart points.
 * Every function works from its arguments alone and keeps no state. Missing numbers come out as a
 * dash or the muted tint, and fmt and signedFixed share fixed() for their digits.
 */
#include "features/game_room/game_format.h"

#include <cmath>

namespace ostrim::game {

namespace {

// Spells out NaN and the infinities first, because QString::number would write them as "nan" and
// "inf".
QString fixed(double value, int decimals)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    // Rounds the exact value half away from zero, without grouping.
    return QString::number(value, 'f', decimals);
}

// The unit is used as given, always plural. That reads right because relativeTime calls this only
// from 1.5 upwards, which already rounds to 2.
QString rounded(double count, const char* unit)
{
    return QString::number(qint64(std::round(count))) + QLatin1Char(' ') + QLatin1String(unit);
}

} // namespace

QString fmt(std::optional<double> value, int decimals, const QString& suffix)
{
    if (!value) {
        return QStringLiteral("—");
    }
    return fixed(*value, decimals) + suffix;
}

QString fmt(std::optional<qint64> value, int decimals, const QString& suffix)
{
    if (!value) {
        return QStringLiteral("—");
    }
    // Printing the integer directly keeps every digit; a double is exact for whole numbers only up
    // to 2^53.
    if (decimals == 0) {
        return QString::number(*value) + suffix;
    }
    return fixed(double(*value), decimals) + suffix;
}

PremierText premierText(qint64 rating)
{
    const qint64 rest = ((rating % 1000) + 1000) % 1000;
    // Padding to three digits keeps the inner zeros: 15034 splits into 15 and 34, shown as "15,"
    // and "034". A rating of 900 reads "0," and "900".
    return {QString::number(rating / 1000) + QLatin1Char(','), QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'))};
}

// Bands are 5000 wide and include their lower bound: 14999 still takes the third colour, 15000 the
// fourth. Everything from 30000 up shares the last.
QRgb premierTierColor(qint64 r)
{
    if (r < 5000) {
        return 0xFF8B9AA7;
    }
    if (r < 10000) {
        return 0xFF5B9BD5;
    }
    if (r < 15000) {
        return 0xFF4B69D6;
    }
    if (r < 20000) {
        return 0xFF9B59D0;
    }
    if (r < 25000) {
        return 0xFFC93CC9;
    }
    if (r < 30000) {
        return 0xFFD64541;
    }
    return 0xFFC9A227;
}

// The bands are below 2, 2 to 3, 4 to 7, 8 to 9, and 10 upwards.
QRgb faceitLevelColor(qint64 level)
{
    if (level < 2) {
        return 0xFF8B9AA7;
    }
    if (level < 4) {
        return 0xFF1CB300;
    }
    if (level < 8) {
        return 0xFFE0B000;
    }
    if (level < 10) {
        return 0xFFFF6309;
    }
    return 0xFFFE1F00;
}

QString signedFixed(std::optional<double> value, int decimals)
{
    if (!value) {
        return QStringLiteral("—");
    }
    // The sign is chosen before rounding, so 0.001 with two decimals reads "+0.00". A negative
    // number brings its own minus, and NaN gets no sign since it fails the comparison.
    return (*value >= 0 ? QStringLiteral("+") : QString()) + fixed(*value, decimals);
}

Tint leetifyRatingTint(std::optional<double> rating)
{
    if (!rating) {
        return Tint::of(&HalvoColors::textMuted);
    }
    return Tint::of(*rating >= 0 ? &HalvoColors::success : &HalvoColors::danger);
}

Tint winrateColor(std::optional<double> pct)
{
    if (!pct) {
        return Tint::of(&HalvoColors::textMuted);
    }
    if (*pct >= 50) {
        return Tint::of(&HalvoColors::success);
    }
    // NaN fails every comparison, so it is named here to get the neutral colour and not fall
    // through to danger.
    if (*pct >= 45 || std::isnan(*pct)) {
        return Tint::of(&HalvoColors::textPrimary);
    }
    return Tint::of(&HalvoColors::danger);
}

Tint resultColor(const std::optional<QString>& result)
{
    // An empty optional equals neither text, so a missing result ends up muted like any result
    // other than a win or loss.
    if (result == u"win") {
        return Tint::of(&HalvoColors::success);
    }
    if (result == u"loss") {
        return Tint::of(&HalvoColors::danger);
    }
    return Tint::of(&HalvoColors::textMuted);
}

QString prettyMap(const QString& name)
{
    const QString rest = name.startsWith(QLatin1String("de_")) ? name.mid(3) : name;
    // A name that is just "de_" would leave nothing to show, so it is returned whole.
    if (rest.isEmpty()) {
        return name;
    }
    return rest.left(1).toUpper() + rest.mid(1);
}

QString prettyMapName(const std::optional<QString>& name) { return name ? prettyMap(*name) : QStringLiteral("?"); }

QString relativeTime(const QDateTime& date, const QDateTime& now)
{
    // Future dates are clamped to 0 seconds. An invalid date also gives 0 from msecsTo, so it
    // reads "a moment ago".
    const double s = std::max<double>(0.0, double(date.msecsTo(now)) / 1000.0);
    const double minutes = s / 60;
    const double hours = minutes / 60;
    const double days = hours / 24;
    const double years = days / 365;
    QString phrase;
    // The steps are tested from short to long, and rounding comes after the choice: 100 minutes is
    // past 90, so it becomes 1.67 hours and reads "2 hours ago", while 23.6 hours reads "24 hours
    // ago".
    if (s < 45) {
        phrase = QStringLiteral("a moment");
    } else if (s < 90) {
        phrase = QStringLiteral("a minute");
    } else if (minutes < 45) {
        phrase = rounded(minutes, "minutes");
    } else if (minutes < 90) {
        phrase = QStringLiteral("about an hour");
    } else if (hours < 24) {
        phrase = rounded(hours, "hours");
    } else if (hours < 48) {
        phrase = QStringLiteral("a day");
    } else if (days < 30) {
        phrase = rounded(days, "days");
    } else if (days < 60) {
        phrase = QStringLiteral("about a month");
    } else if (days < 365) {
        // Months count as 30 days, so 364 days reads "12 months ago".
        phrase = rounded(days / 30, "months");
    } else if (years < 2) {
        phrase = QStringLiteral("about a year");
    } else {
        phrase = rounded(years, "years");
    }
    return phrase + QStringLiteral(" ago");
}

SparklineGeometry sparklineGeometry(const QList<double>& values, qreal width, qreal height, double baseline)
{
    SparklineGeometry g;
    // One point makes no line, and the early return also keeps `last` from being 0 in the division
    // below.
    if (values.size() < 2) {
        return g;
    }
    double lo = *std::min_element(values.cbegin(), values.cend());
    double hi = *std::max_element(values.cbegin(), values.cend());
    // The range is widened to take in the baseline, so its height stays within the same area as
    // the points.
    lo = std::min(lo, baseline);
    hi = std::max(hi, baseline);
    double range = hi - lo;
    // A flat line on the baseline has no range; 1 avoids dividing by zero and puts it at the
    // bottom.
    if (std::abs(range) < 1e-9) {
        range = 1;
    }
    const qreal w = width - 6;
    const qreal h = height - 6;
    const qsizetype last = values.size() - 1;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A margin of 3 is kept on each side, and y is flipped because it grows downwards. With
        // height 46, h is 40: for values from 0 to 10 and baseline 5, 10 lands at y 3, 0 at 43 and
        // the baseline at 23.
        g.points.append(QPointF(3 + w * qreal(i) / qreal(last), 3 + h - h * (values[i] - lo) / range));
    }
    g.baselineY = 3 + h - h * (baseline - lo) / range;
    return g;
}

} // namespace ostrim::game
