/*
 * Converts between date texts, calendar dates and a count of microseconds since the Unix epoch
 * paired with a UTC flag. tryParse scans the text left to right, checks the fields, turns the date
 * into days and then into epoch seconds, using the written offset or the machine's time zone.
 * toIso8601String walks the same path backwards. Floored division is used throughout the calendar
 * steps, so instants before 1970 fall on the right day.
 */
#include "shared/utils/date_time.h"

#include "shared/utils/decode_error.h"

#include <QHashFunctions>

#include <chrono>

namespace ostrim {
namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kSecondsPerDay = 86'400;
// The range that keeps microseconds since the epoch well inside 64 bits (about
// 273,000 years either side of 1970).
constexpr qint64 kMaxDays = 100'000'000;

// C++ division rounds towards zero, which would put the second before the epoch on day 0. Here
// floorDiv(-1, 86400) is -1 and floorMod(-1, 86400) is 86399, the last second of the day before.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // Years run from March, so that a leap day comes last and January and February belong to the
    // year before. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and gives year 399; without the corrections it would give 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

bool isLeap(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table.
int daysInMonth(qint64 y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Seconds since the epoch of a wall-clock time in the machine's time zone.
qint64 localWallClockToEpochSeconds(qint64 days, qint64 secondOfDay)
{
    const QDate date = QDate(1970, 1, 1).addDays(days);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(secondOfDay * 1000));
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local.toSecsSinceEpoch();
    // A wall-clock time skipped by a daylight-saving jump: read it with the offset that
    // was in force just before the jump, which lands after the jump.
    const qint64 asUtc = days * kSecondsPerDay + secondOfDay;
    // Going back a day passes the jump whatever the zone's offset. For 02:30 skipped by a change
    // from +01:00 to +02:00, the old offset gives 01:30 UTC, shown as 03:30.
    return asUtc - QDateTime::fromSecsSinceEpoch(asUtc - kSecondsPerDay, Qt::LocalTime).offsetFromUtc();
}

// A forward-only reader over a view, so the text must outlive it. A failed take or takeOneOf
// leaves the position alone, which lets the parser try alternatives; a failed digits may have
// moved it, so the parser gives up there.
class Scanner {
public:
    explicit Scanner(QStringView text) : _text(text) {}
    bool atEnd() const { return _pos >= _text.size(); }
    QChar peek() const { return atEnd() ? QChar() : _text[_pos]; }
    bool take(char16_t c)
    {
        if (peek() != QChar(c))
            return false;
        ++_pos;
        return true;
    }
    bool takeOneOf(std::u16string_view set, char16_t *taken = nullptr)
    {
        if (atEnd() || set.find(peek().unicode()) == std::u16string_view::npos)
            return false;
        if (taken)
            *taken = peek().unicode();
        ++_pos;
        return true;
    }
    bool peekDigit() const { return !atEnd() && peek() >= u'0' && peek() <= u'9'; }
    // Exactly `count` ASCII digits.
    bool digits(int count, qint64 *value)
    {
        qint64 v = 0;
        for (int i = 0; i < count; ++i) {
            if (!peekDigit())
                return false;
            v = v * 10 + (_text[_pos++].unicode() - u'0');
        }
        *value = v;
        return true;
    }
    // One or more digits; the first six give microseconds, the rest are dropped.
    bool fraction(qint64 *micros)
    {
        if (!peekDigit())
            return false;
        qint64 v = 0;
        int n = 0;
        for (; peekDigit(); ++_pos, ++n) {
            if (n < 6)
                v = v * 10 + (_text[_pos].unicode() - u'0');
        }
        // Scales short fractions to microseconds: ".5" reads as 5 and becomes 500000.
        for (; n < 6; ++n)
            v *= 10;
        *micros = v;
        return true;
    }

private:
    QStringView _text;
    qsizetype _pos = 0;
};

// `value` must not be negative, or the zeros would land before its minus sign. Longer values are
// not cut.
void appendPadded(QString &out, qint64 value, int width)
{
    out += QString::number(value).rightJustified(width, u'0');
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc)
{
    DateTime value;
    value._micros = microseconds;
    value._utc = isUtc;
    return value;
}

DateTime DateTime::fromQDateTime(const QDateTime &value)
{
    return fromMicrosecondsSinceEpoch(value.toMSecsSinceEpoch() * 1000, value.timeSpec() == Qt::UTC);
}

DateTime DateTime::now()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromMicrosecondsSinceEpoch(micros, false);
}

std::optional<DateTime> DateTime::tryParse(QStringView text)
{
    Scanner s(text);
    qint64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micros = 0;
    char16_t sign = 0;
    if (s.takeOneOf(u"+-", &sign)) {
        if (!s.digits(6, &year))
            return std::nullopt;
        if (sign == u'-')
            year = -year;
    } else if (!s.digits(4, &year)) {
        return std::nullopt;
    }
    // Each dash is optional on its own.
    s.take(u'-');
    if (!s.digits(2, &month))
        return std::nullopt;
    s.take(u'-');
    if (!s.digits(2, &day))
        return std::nullopt;

    bool hasZone = false;
    qint64 offsetSeconds = 0;
    if (s.takeOneOf(u"Tt ")) {
        if (!s.digits(2, &hour))
            return std::nullopt;
        // A colon or a digit commits to two more digits; anything else leaves the minutes at zero
        // and goes on to the zone, as in "12+02".
        if (s.take(u':') || s.peekDigit()) {
            if (!s.digits(2, &minute))
                return std::nullopt;
            if (s.take(u':') || s.peekDigit()) {
                if (!s.digits(2, &second))
                    return std::nullopt;
                if (s.takeOneOf(u".,") && !s.fraction(&micros))
                    return std::nullopt;
            }
        }
        char16_t zone = 0;
        if (s.takeOneOf(u"Zz")) {
            hasZone = true;
        } else if (s.takeOneOf(u"+-", &zone)) {
            qint64 offHours = 0, offMinutes = 0;
            if (!s.digits(2, &offHours))
                return std::nullopt;
            if ((s.take(u':') || s.peekDigit()) && !s.digits(2, &offMinutes))
                return std::nullopt;
            if (offHours > 23 || offMinutes > 59)
                return std::nullopt;
            // The sign covers hours and minutes together: "-03:30" gives -12600 seconds.
            offsetSeconds = (offHours * 60 + offMinutes) * 60 * (zone == u'-' ? -1 : 1);
            hasZone = true;
        }
    }
    if (!s.atEnd())
        return std::nullopt;
    // The month is tested before daysInMonth uses it as an index. Hour 24 and second 60 are
    // refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, int(month)) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;

    const qint64 days = daysFromCivil(year, int(month), int(day));
    const qint64 secondOfDay = hour * 3600 + minute * 60 + second;
    // An offset says how far local time is ahead of UTC, so it is subtracted: 12:00+02:00 is 10:00
    // UTC.
    const qint64 epochSeconds = hasZone ? days * kSecondsPerDay + secondOfDay - offsetSeconds
                                        : localWallClockToEpochSeconds(days, secondOfDay);
    // The range applies to the instant, so whatever toIso8601String writes reads back.
    if (epochSeconds > kMaxDays * kSecondsPerDay || epochSeconds < -kMaxDays * kSecondsPerDay)
        return std::nullopt;
    // The range check keeps this product within about 8.64e18, below the 64-bit limit of about
    // 9.22e18. The fraction counts forward even before 1970.
    return fromMicrosecondsSinceEpoch(epochSeconds * kMicrosPerSecond + micros, hasZone);
}

DateTime DateTime::parse(QStringView text)
{
    if (auto value = tryParse(text))
        return *value;
    throw FormatError(QStringLiteral("Invalid date format: ") + text.toString());
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(_micros, 1000), _utc ? Qt::UTC : Qt::LocalTime);
}

QString DateTime::toIso8601String() const
{
    // One microsecond before the epoch splits into second -1 and 999999 microseconds, so the
    // fraction is never negative.
    const qint64 epochSeconds = floorDiv(_micros, kMicrosPerSecond);
    const qint64 micros = floorMod(_micros, kMicrosPerSecond);
    qint64 days = floorDiv(epochSeconds, kSecondsPerDay);
    qint64 secondOfDay = floorMod(epochSeconds, kSecondsPerDay);
    if (!_utc) {
        // The offset is the one in force at this instant, and adding it can cross midnight, so the
        // day is worked out again.
        const qint64 offset = QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::LocalTime).offsetFromUtc();
        days = floorDiv(epochSeconds + offset, kSecondsPerDay);
        secondOfDay = floorMod(epochSeconds + offset, kSecondsPerDay);
    }
    const Civil civil = civilFromDays(days);

    QString out;
    out.reserve(32);
    if (civil.year >= 0 && civil.year <= 9999) {
        appendPadded(out, civil.year, 4);
    } else {
        out += civil.year < 0 ? u'-' : u'+';
        appendPadded(out, civil.year < 0 ? -civil.year : civil.year, 6);
    }
    out += u'-';
    appendPadded(out, civil.month, 2);
    out += u'-';
    appendPadded(out, civil.day, 2);
    out += u'T';
    appendPadded(out, secondOfDay / 3600, 2);
    out += u':';
    appendPadded(out, secondOfDay / 60 % 60, 2);
    out += u':';
    appendPadded(out, secondOfDay % 60, 2);
    out += u'.';
    appendPadded(out, micros / 1000, 3);
    // 1500 microseconds print as ".001" and then "500".
    if (micros % 1000 != 0)
        appendPadded(out, micros % 1000, 3);
    if (_utc)
        out += u'Z';
    return out;
}

// Mixes in both fields that equality compares, so equal values hash alike.
size_t qHash(const DateTime &value, size_t seed) noexcept
{
    return qHashMulti(seed, value.microsecondsSinceEpoch(), value.isUtc());
}

} // namespace ostrim
