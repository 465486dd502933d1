#include "features/game_room/lenient_json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QRegularExpression>

namespace ostrim {

namespace {

constexpr qint64 kSecondsUpTo = 100'000'000'000LL;
// 100,000,000 days either side of the epoch.
constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;
constexpr qint64 kMaxEpochSeconds = kMaxEpochMs / 1000;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

int hexValue(QChar c)
{
    if (isDigit(c)) {
        return c.unicode() - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c.unicode() - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c.unicode() - u'A' + 10;
    }
    return -1;
}

// The JSON held an integer (not a real that happens to be whole).
bool holdsInteger(const QJsonValue& value) { return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong; }

std::optional<qint64> truncateReal(double d)
{
    if (!std::isfinite(d)) {
        return std::nullopt;
    }
    // 2^63 is exact as a double; anything at or beyond it would overflow the cast.
    constexpr double kLimit = 9223372036854775808.0;
    if (d >= kLimit) {
        return std::numeric_limits<qint64>::max();
    }
    if (d <= -kLimit) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(std::trunc(d));
}

// A number of either kind as an integer: integers as they are, reals truncated.
std::optional<qint64> numberAsInt(const QJsonValue& value)
{
    if (holdsInteger(value)) {
        return value.toInteger();
    }
    return truncateReal(value.toDouble());
}

// An optional sign, then decimal digits or "0x" and hexadecimal digits, whose value fits
// in a signed 64-bit integer. Leading zeros are plain decimal digits ("017" is 17).
std::optional<qint64> readIntegerLiteral(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (text.mid(i).startsWith(u"0x")) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    // The magnitude may reach 2^63 for the most negative value.
    constexpr quint64 kMagnitudeLimit = quint64(std::numeric_limits<qint64>::max()) + 1;
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? hexValue(text[i]) : (isDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        if (digit < 0) {
            return std::nullopt;
        }
        if (magnitude > (kMagnitudeLimit - quint64(digit)) / quint64(base)) {
            return std::nullopt;
        }
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    if (magnitude == kMagnitudeLimit) {
        return negative ? std::optional<qint64>(std::numeric_limits<qint64>::min()) : std::nullopt;
    }
    return negative ? -qint64(magnitude) : qint64(magnitude);
}

// An optional sign; then digits with an optional point and further digits, or a point
// and digits; then an optional exponent. After the sign, exactly "NaN" or "Infinity".
std::optional<double> readRealLiteral(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const QStringView body = text.mid(i);
    if (body == u"NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (body == u"Infinity") {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    const qsizetype intStart = i;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
    }
    const qsizetype intDigits = i - intStart;
    qsizetype fracStart = i;
    qsizetype fracDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        fracStart = ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        fracDigits = i - fracStart;
    }
    if (intDigits == 0 && fracDigits == 0) {
        return std::nullopt;
    }
    qint64 exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        const qsizetype expStart = i;
        while (i < text.size() && isDigit(text[i])) {
            // Far beyond any double's range; kept from growing further.
            exponent = std::min<qint64>(exponent * 10 + (text[i].unicode() - u'0'), 1'000'000);
            ++i;
        }
        if (i == expStart) {
            return std::nullopt;
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // Only ASCII is left, so the conversion itself is exact and knows no locale.
    const QByteArray ascii = body.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: the position of the first significant digit
        // says which.
        qint64 magnitude = 0;
        bool significant = false;
        for (qsizetype k = intStart; k < intStart + intDigits; ++k) {
            if (text[k] != u'0') {
                magnitude = intStart + intDigits - k;
                significant = true;
                break;
            }
        }
        if (!significant) {
            for (qsizetype k = fracStart; k < fracStart + fracDigits; ++k) {
                if (text[k] != u'0') {
                    magnitude = -(k - fracStart);
                    break;
                }
            }
        }
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != ascii.constData() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<QDateTime> epochMsToLocal(qint64 ms)
{
    if (ms > kMaxEpochMs || ms < -kMaxEpochMs) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

// Four to six digits of year with an optional sign, month and day (hyphens optional),
// then optionally after "T" or a blank: hours, optional minutes, seconds and fraction
// (colons optional), and an optional zone ("Z" or a numeric offset).
std::optional<QDateTime> readIsoDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const int year = m.captured(1).toInt();
    // ISO year 0 is 1 BC, which the calendar here calls -1.
    const QDate date(year <= 0 ? year - 1 : year, m.captured(2).toInt(), m.captured(3).toInt());
    const QString fraction = m.captured(7);
    const int ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (m.captured(8).isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) {
            return std::nullopt;
        }
        return epochMsToLocal(local.toMSecsSinceEpoch()).has_value() ? std::optional<QDateTime>(local) : std::nullopt;
    }
    qint64 offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (minutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    }
    const qint64 utcMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - offsetSeconds * 1000;
    return epochMsToLocal(utcMs);
}

} // namespace

std::optional<qint64> asInt(const QJsonValue& value)
{
    if (value.isDouble()) {
        return numberAsInt(value);
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString text = value.toString().trimmed();
    if (const std::optional<qint64> whole = readIntegerLiteral(text)) {
        return whole;
    }
    if (const std::optional<double> real = readRealLiteral(text)) {
        return truncateReal(*real);
    }
    return std::nullopt;
}

std::optional<double> asDouble(const QJsonValue& value)
{
    if (value.isDouble()) {
        return holdsInteger(value) ? double(value.toInteger()) : value.toDouble();
    }
    if (value.isString()) {
        return readRealLiteral(value.toString().trimmed());
    }
    return std::nullopt;
}

std::optional<bool> asBool(const QJsonValue& value)
{
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isDouble()) {
        // NaN equals neither.
        const double d = value.toDouble();
        if (d == 1) {
            return true;
        }
        if (d == 0) {
            return false;
        }
        return std::nullopt;
    }
    if (value.isString()) {
        const QString text = value.toString();
        if (text == u"1" || text == u"true") {
            return true;
        }
        if (text == u"0" || text == u"false") {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> asDate(const QJsonValue& value)
{
    if (value.isString()) {
        return readIsoDate(value.toString());
    }
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const std::optional<qint64> number = numberAsInt(value);
    if (!number) {
        return std::nullopt;
    }
    if (*number <= kSecondsUpTo) {
        // Checked before multiplying, which could overflow.
        if (*number < -kMaxEpochSeconds) {
            return std::nullopt;
        }
        return epochMsToLocal(*number * 1000);
    }
    return epochMsToLocal(*number);
}

std::optional<QJsonObject> asMap(const QJsonValue& value)
{
    if (value.isObject()) {
        return value.toObject();
    }
    return std::nullopt;
}

QList<QJsonObject> asMapList(const QJsonValue& value)
{
    QList<QJsonObject> out;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (element.isObject()) {
                out.append(element.toObject());
            }
        }
    }
    return out;
}

QList<bool> asBoolList(const QJsonValue& value)
{
    QList<bool> out;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            out.append(asBool(element).value_or(false));
        }
    }
    return out;
}

std::optional<QString> asString(const QJsonValue& value)
{
    if (value.isString() && !value.toString().isEmpty()) {
        return value.toString();
    }
    return std::nullopt;
}

} // namespace ostrim
