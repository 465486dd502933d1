/*
 * Reads loosely typed JSON values and answers nullopt for whatever does not fit. Both number
 * readers end in truncatedNumber, which checks the range, and both text readers go through
 * textValue.
 */
#include "shared/utils/metadata_values.h"

#include <cmath>
#include <limits>

namespace ostrim {

namespace {
// 2^63: the first double outside the 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;
} // namespace

std::optional<qint64> truncatedNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double d = std::trunc(value.toDouble());
    if (!std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63) {
        return std::nullopt;
    }
    // Whole numbers parsed from the wire keep their exact value beyond 2^53.
    constexpr qint64 kSentinel = std::numeric_limits<qint64>::min();
    // A number with a fraction yields the sentinel, so 2.9 falls back to the truncated double, 2.
    // A true -2^63 equals the sentinel, but the cast gives that same value.
    const qint64 exact = value.toInteger(kSentinel);
    return exact != kSentinel ? exact : static_cast<qint64>(d);
}

std::optional<qint64> integralNumber(const QJsonValue& value)
{
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble()) {
        return std::nullopt;
    }
    return truncatedNumber(value);
}

std::optional<QString> textValue(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString()) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<QString> nonEmptyText(const QJsonObject& object, const QString& key)
{
    std::optional<QString> text = textValue(object, key);
    if (text && text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace ostrim
