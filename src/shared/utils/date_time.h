#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace ostrim {

// An instant with microsecond precision plus whether it is meant as a UTC value or as
// a value in the machine's local time. QDateTime keeps only milliseconds and compares
// values of different time specs as equal, which is not what records need: two values
// are equal only when both the instant and the UTC flag agree.
class DateTime {
public:
    // The Unix epoch as a UTC value.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc = false);
    // Keeps a UTC spec as UTC and reads every other spec as local time of the same instant.
    static DateTime fromQDateTime(const QDateTime &value);
    // The local clock, as a local value.
    static DateTime now();

    // Accepts an ISO-8601 date ("2024-05-01", or "20240501"), optionally followed by
    // "T" or a blank and a time ("12", "12:30", "12:30:15", with "." or "," and up to
    // microsecond fractions; further digits are dropped), optionally followed by "Z" or
    // a numeric offset ("+02", "+0200", "+02:00"). With a zone the result is a UTC value
    // of that instant; without one it is a local value showing that wall-clock time.
    // Years are four digits, or a sign and six digits for years outside 0..9999.
    static std::optional<DateTime> tryParse(QStringView text);
    // As tryParse, but throws FormatError for a text it does not accept.
    static DateTime parse(QStringView text);

    qint64 microsecondsSinceEpoch() const { return _micros; }
    bool isUtc() const { return _utc; }
    DateTime toLocal() const { return fromMicrosecondsSinceEpoch(_micros, false); }
    DateTime toUtc() const { return fromMicrosecondsSinceEpoch(_micros, true); }
    // Millisecond precision; UTC or local spec after the flag. For display and arithmetic.
    QDateTime toQDateTime() const;

    // "2024-05-01T12:00:00.000Z" for a UTC value, without "Z" for a local value shown in
    // local time; three more digits when the microseconds are not zero.
    QString toIso8601String() const;
    QString toString() const { return toIso8601String(); }

    friend bool operator==(const DateTime &, const DateTime &) = default;

private:
    qint64 _micros = 0;
    bool _utc = true;
};

size_t qHash(const DateTime &value, size_t seed = 0) noexcept;

} // namespace ostrim
