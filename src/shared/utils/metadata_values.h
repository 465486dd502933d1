#pragma once

#include <optional>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace ostrim {

// Readers for the free-form metadata of card messages: a value of an unexpected type counts
// as absent instead of failing.

// A JSON number with no fraction that fits in 64 bits.
std::optional<qint64> integralNumber(const QJsonValue& value);
// A JSON number cut to an integer (the fraction dropped), when the result fits in 64 bits.
std::optional<qint64> truncatedNumber(const QJsonValue& value);
// A text value; any other type is absent.
std::optional<QString> textValue(const QJsonObject& object, const QString& key);
// A text value that is not empty.
std::optional<QString> nonEmptyText(const QJsonObject& object, const QString& key);

} // namespace ostrim
