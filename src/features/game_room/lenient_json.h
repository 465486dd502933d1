#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace ostrim {

// Readers for the game-room answers, whose numbers come from three outside statistics
// services with loose types (a count as a number or as text, a flag as true, 1 or "1", a
// date as text or as epoch seconds or milliseconds). Each turns one value (absent and
// null count alike) into a typed value or none, and never throws; the records apply
// their own defaults.

// An integer as is; a real truncated toward zero and clamped to 64 bits (none when not
// finite); a trimmed text as a decimal or 0x-hexadecimal integer literal, else as a real
// literal truncated the same way.
std::optional<qint64> asInt(const QJsonValue& value);
// A number; a trimmed text as a real literal ("NaN" and "Infinity" read as those values).
std::optional<double> asDouble(const QJsonValue& value);
// true, 1 and "1" and "true"; false, 0 and "0" and "false" (exact, case-sensitive).
std::optional<bool> asBool(const QJsonValue& value);
// An ISO 8601 text (local time without a zone), or epoch seconds up to 100,000,000,000
// and milliseconds above; always in local time, within 100,000,000 days of the epoch.
std::optional<QDateTime> asDate(const QJsonValue& value);
std::optional<QJsonObject> asMap(const QJsonValue& value);
// The objects of a list, in order; anything else gives an empty list.
QList<QJsonObject> asMapList(const QJsonValue& value);
// Every element of a list through asBool, none counting as false.
QList<bool> asBoolList(const QJsonValue& value);
// A text of at least one character, untrimmed; a number is never turned into text.
std::optional<QString> asString(const QJsonValue& value);

} // namespace ostrim
