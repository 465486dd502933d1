#pragma once

// Readers and writers shared by the record types: typed access to one key of a decoded
// JSON object that throws the decode errors of shared/utils/decode_error.h. Internal to
// the models library.

#include "shared/utils/date_time.h"
#include "shared/utils/decode_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace ostrim::json {

using Key = QLatin1StringView;

[[noreturn]] void throwTypeError(Key key, const char *expected, const QJsonValue &found);
[[noreturn]] void throwElementTypeError(Key key, const char *expected, const QJsonValue &found);
// "`value` is not one of the supported values: a, b, c"
[[noreturn]] void throwUnsupported(const QString &rejected, const QStringList &accepted);

inline bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

QString requireText(const QJsonObject &o, Key key);
std::optional<QString> optionalText(const QJsonObject &o, Key key);
QString textOr(const QJsonObject &o, Key key, const QString &fallback);
bool flag(const QJsonObject &o, Key key); // absent or null: false

// A number as the JSON holds it; absent or null gives none.
std::optional<double> optionalNumber(const QJsonObject &o, Key key);

// JSON numbers read into integers are truncated toward zero; a number outside the
// 64-bit range fails with a type error.
qint64 toInteger(const QJsonValue &v, Key key);
qint64 requireInteger(const QJsonObject &o, Key key);
qint64 integerOr(const QJsonObject &o, Key key, qint64 fallback);
std::optional<qint64> optionalInteger(const QJsonObject &o, Key key);

DateTime requireDate(const QJsonObject &o, Key key);
std::optional<DateTime> optionalDate(const QJsonObject &o, Key key);

// Absent or null gives an empty list.
QJsonArray listOrEmpty(const QJsonObject &o, Key key);
QJsonObject requireObject(const QJsonValue &v, Key key);
std::optional<QJsonObject> optionalObject(const QJsonObject &o, Key key);

// Every element of the list under `key` read by `read`; an element that is not an
// object fails the whole list.
template <typename Record, typename Read>
QList<Record> recordList(const QJsonObject &o, Key key, Read read)
{
    const QJsonArray array = listOrEmpty(o, key);
    QList<Record> records;
    records.reserve(array.size());
    for (const QJsonValueConstRef element : array) {
        if (!element.isObject())
            throwElementTypeError(key, "an object", element);
        records.append(read(element.toObject()));
    }
    return records;
}

// An enumeration that travels by its name: absent or null gives `fallback`.
template <typename Enum, std::size_t N>
Enum enumByName(const QJsonObject &o, Key key, const std::array<Key, N> &names, Enum fallback)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return fallback;
    if (!v.isString())
        throwTypeError(key, "text", v);
    const QString wire = v.toString();
    for (std::size_t i = 0; i < N; ++i) {
        if (wire == names[i])
            return static_cast<Enum>(i);
    }
    QStringList accepted;
    for (Key name : names)
        accepted.append(name);
    throwUnsupported(wire, accepted);
}

inline QJsonValue orNull(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); }
inline QJsonValue orNull(const std::optional<qint64> &v) { return v ? QJsonValue(*v) : QJsonValue(); }
inline QJsonValue orNull(const std::optional<DateTime> &v)
{
    return v ? QJsonValue(v->toIso8601String()) : QJsonValue();
}

template <typename Record>
QJsonArray writeList(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &r : records)
        array.append(r.toJson());
    return array;
}

} // namespace ostrim::json
