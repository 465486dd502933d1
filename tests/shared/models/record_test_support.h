#pragma once

#include "shared/utils/decode_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ctime>

namespace ostrim {

// Lets QCOMPARE print records by their text form.
template <typename Record>
    requires requires(const Record &r) { r.toString(); }
char *toString(const Record &record)
{
    return qstrdup(qPrintable(record.toString()));
}

} // namespace ostrim

namespace ostrim::test {

inline QJsonObject object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject())
        qFatal("test fixture is not a JSON object: %s (%s)", json.constData(), qPrintable(error.errorString()));
    return doc.object();
}

inline void setTimeZone(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
}

// "type", "format" or "argument" and the failure's text, or "none" when `read` succeeds.
template <typename Read>
std::pair<QString, QString> failureOf(Read read)
{
    try {
        read();
    } catch (const TypeError &e) {
        return {QStringLiteral("type"), e.message()};
    } catch (const FormatError &e) {
        return {QStringLiteral("format"), e.message()};
    } catch (const ArgumentError &e) {
        return {QStringLiteral("argument"), e.message()};
    }
    return {QStringLiteral("none"), {}};
}

// The table columns "json", "kind" and "message" (expected text, or empty for "any"),
// checked against `Record::fromJson`.
template <typename Record>
void checkReadFailure()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const auto [gotKind, gotMessage] = failureOf([&] { Record::fromJson(object(json)); });
    QCOMPARE(gotKind, kind);
    if (!message.isEmpty())
        QCOMPARE(gotMessage, message);
}

inline void addFailureColumns()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
}

} // namespace ostrim::test
