/*
 * Reads single keys of a JSON object with strict types and throws a decode error that names the
 * key, what was expected and what was found. The required readers treat a missing key and null as
 * errors; the optional ones test for both first and then apply the same type check. Readers with a
 * fallback build on the optional ones, so a fallback replaces an absent value and never hides one
 * of the wrong type.
 */
#include "shared/models/json_read.h"


#include <limits>

namespace ostrim::json {
namespace {

const char *kindOf(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "a boolean";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "text";
    case QJsonValue::Array: return "a list";
    case QJsonValue::Object: return "an object";
    // QJsonObject::value() gives Undefined for a missing key, which the message reports as
    // "nothing", apart from an explicit null.
    case QJsonValue::Undefined: break;
    }
    return "nothing";
}

QString requireTextValue(const QJsonValue &v, Key key)
{
    if (!v.isString())
        throwTypeError(key, "text", v);
    return v.toString();
}

} // namespace

void throwTypeError(Key key, const char *expected, const QJsonValue &found)
{
    // A number under "id" gives: Expected text for "id", found a number. The three parts go in
    // with one arg() call, so a percent sign inside the key is not taken for a placeholder.
    throw TypeError(QStringLiteral("Expected %1 for \"%2\", found %3")
                        .arg(QLatin1StringView(expected), key, QLatin1StringView(kindOf(found))));
}

void throwElementTypeError(Key key, const char *expected, const QJsonValue &found)
{
    throw TypeError(QStringLiteral("Expected %1 for each element of \"%2\", found %3")
                        .arg(QLatin1StringView(expected), key, QLatin1StringView(kindOf(found))));
}

void throwUnsupported(const QString &rejected, const QStringList &accepted)
{
    throw ArgumentError(u'`' + rejected + QStringLiteral("` is not one of the supported values: ")
                        + accepted.join(QStringLiteral(", ")));
}

QString requireText(const QJsonObject &o, Key key) { return requireTextValue(o.value(key), key); }

std::optional<QString> optionalText(const QJsonObject &o, Key key)
{
    const QJsonValue v = o.value(key);
    // Without this test a null would reach the strict check and throw.
    if (isAbsent(v))
        return std::nullopt;
    return requireTextValue(v, key);
}

QString textOr(const QJsonObject &o, Key key, const QString &fallback)
{
    // Text that is present but empty is kept; the fallback does not replace it.
    return optionalText(o, key).value_or(fallback);
}

bool flag(const QJsonObject &o, Key key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return false;
    // No conversion takes place: 1 and "true" throw.
    if (!v.isBool())
        throwTypeError(key, "a boolean", v);
    return v.toBool();
}

std::optional<double> optionalNumber(const QJsonObject &o, Key key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isDouble())
        throwTypeError(key, "a number", v);
    return v.toDouble();
}

qint64 toInteger(const QJsonValue &v, Key key)
{
    if (!v.isDouble())
        throwTypeError(key, "a number", v);
    // Whole numbers that fit in 64 bits come back exactly from toInteger(), which does
    // not round large integers through a double; the sentinel marks the others (a fraction
    // or out of range), which are truncated toward zero when they fit.
    constexpr qint64 kSentinel = std::numeric_limits<qint64>::min();
    // Two to the power of 63, which a double holds exactly. The largest qint64 is one less and
    // would be rounded up to this when converted.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    const double d = v.toDouble();
    const qint64 exact = v.toInteger(kSentinel);
    // The smallest qint64 is also the sentinel, so the comparison with the double tells a real
    // -2^63 from a failed conversion.
    if (exact != kSentinel || d == -kTwoTo63)
        return exact;
    // Reached by fractions and out-of-range numbers: 3.7 gives 3 and -3.7 gives -3. The bounds
    // come before the cast because casting a double that does not fit is undefined behaviour.
    if (d > -kTwoTo63 && d < kTwoTo63)
        return static_cast<qint64>(d);
    throwTypeError(key, "a number in the 64-bit integer range", v);
}

qint64 requireInteger(const QJsonObject &o, Key key) { return toInteger(o.value(key), key); }

qint64 integerOr(const QJsonObject &o, Key key, qint64 fallback)
{
    // A stored 0 is a value and is returned as such, not replaced.
    return optionalInteger(o, key).value_or(fallback);
}

std::optional<qint64> optionalInteger(const QJsonObject &o, Key key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return toInteger(v, key);
}

DateTime requireDate(const QJsonObject &o, Key key)
{
    // The type is checked first, so a number fails as a type error before the date parser sees it.
    return DateTime::parse(requireTextValue(o.value(key), key));
}

std::optional<DateTime> optionalDate(const QJsonObject &o, Key key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return DateTime::parse(requireTextValue(v, key));
}

QJsonArray listOrEmpty(const QJsonObject &o, Key key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return {};
    // A single object is not accepted as a list of one.
    if (!v.isArray())
        throwTypeError(key, "a list", v);
    return v.toArray();
}

// Takes the value itself, so the key serves only the error message.
QJsonObject requireObject(const QJsonValue &v, Key key)
{
    if (!v.isObject())
        throwTypeError(key, "an object", v);
    return v.toObject();
}

std::optional<QJsonObject> optionalObject(const QJsonObject &o, Key key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return requireObject(v, key);
}

} // namespace ostrim::json
