/*
 * Table-driven tests pin down which loose JSON values the as... readers accept and what comes back
 * for the rest. Most tests come in pairs: a _data slot fills named rows of input and expected
 * result, and Qt Test runs the slot of the same name once per row. The optional-returning readers
 * signal an unreadable value with an empty optional, while the list readers return an empty list
 * for input that is no list. initTestCase must set the time zone before the date tests run, since
 * their expectations depend on local time differing from UTC.
 */
#include <QJsonArray>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

#include "features/game_room/lenient_json.h"

using namespace ostrim;

using OptInt = std::optional<qint64>;
using OptDouble = std::optional<double>;
using OptBool = std::optional<bool>;

// Test columns are stored as QVariant, so addColumn and QFETCH need these types known to the
// meta-type system.
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(OptBool)

namespace {

const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
// Used as input only: NaN is unequal to itself, so an expected NaN in a row could not match.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr qint64 maxInt = std::numeric_limits<qint64>::max();
constexpr qint64 minInt = std::numeric_limits<qint64>::min();

// Builds an expected instant. An impossible date would give an invalid QDateTime, which readsDate
// takes to mean "no value", so a mistyped row changes its meaning instead of failing to build.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::UTC);
}

} // namespace

// Each reader over the loose values the statistics services send.
class LenientJsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Away from UTC, so that reading a zone and converting to local time both show.
    void initTestCase()
    {
        // The zone has to change before local times are computed. It lies 5 h 30 min ahead of UTC,
        // so a mix-up also shows in the minutes.
        qputenv("TZ", "Asia/Kolkata");
        tzset();
        // If the zone did not take effect and local time equalled UTC, the local-time checks would
        // prove nothing. A failure here keeps the test functions from running.
        QVERIFY(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime).offsetFromUtc() != 0);
    }

    // Finite reals are cut toward zero and clamped to the 64-bit limits. Text may be padded,
    // signed, decimal, hexadecimal or real.
    void readsInt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<OptInt>("expected");
        QTest::newRow("integer") << QJsonValue(7) << OptInt(7);
        // This is 2^62 + 1. A double has 53 significant bits and would round it to
        // 4611686018427387904, so the row fails if the reader goes through a double.
        QTest::newRow("large integer stays exact") << QJsonValue(qint64(4611686018427387905)) << OptInt(4611686018427387905);
        QTest::newRow("real down") << QJsonValue(7.9) << OptInt(7);
        QTest::newRow("negative real toward zero") << QJsonValue(-7.9) << OptInt(-7);
        // Converting an out-of-range double to an integer is undefined in C++, so the limit has to
        // be chosen before any cast.
        QTest::newRow("real beyond range") << QJsonValue(1e300) << OptInt(maxInt);
        QTest::newRow("real below range") << QJsonValue(-1e300) << OptInt(minInt);
        QTest::newRow("NaN") << QJsonValue(notANumber) << OptInt();
        QTest::newRow("infinity") << QJsonValue(inf) << OptInt();
        QTest::newRow("padded text") << QJsonValue(" 42\t") << OptInt(42);
        QTest::newRow("signed text") << QJsonValue("+42") << OptInt(42);
        // With automatic base detection 017 would be octal 15 and 08 would be refused, yet the 0x
        // prefix below must still select base 16.
        QTest::newRow("leading zero is decimal") << QJsonValue("017") << OptInt(17);
        QTest::newRow("08 is decimal") << QJsonValue("08") << OptInt(8);
        QTest::newRow("hex") << QJsonValue("0x1F") << OptInt(31);
        QTest::newRow("negative hex") << QJsonValue("-0x1f") << OptInt(-31);
        QTest::newRow("largest") << QJsonValue("9223372036854775807") << OptInt(maxInt);
        QTest::newRow("smallest") << QJsonValue("-9223372036854775808") << OptInt(minInt);
        // One above the largest qint64: it fails as an integer, is read as the real 2^63 and then
        // clamped to the maximum.
        QTest::newRow("too large an integer reads as a real") << QJsonValue("9223372036854775808") << OptInt(maxInt);
        QTest::newRow("exponent") << QJsonValue("1e3") << OptInt(1000);
        QTest::newRow("real text") << QJsonValue("-3.9") << OptInt(-3);
        QTest::newRow("point only before digits") << QJsonValue(".5") << OptInt(0);
        // The largest double is about 1.8e308, so 1e400 becomes infinite and gives no value,
        // whereas 1e30 in the next row is finite and clamps.
        QTest::newRow("huge exponent is infinite") << QJsonValue("1e400") << OptInt();
        QTest::newRow("large exponent clamps") << QJsonValue("1e30") << OptInt(maxInt);
        QTest::newRow("words") << QJsonValue("abc") << OptInt();
        QTest::newRow("empty text") << QJsonValue("") << OptInt();
        QTest::newRow("hex without digits") << QJsonValue("0x") << OptInt();
        QTest::newRow("bare exponent") << QJsonValue("1e") << OptInt();
        QTest::newRow("text NaN") << QJsonValue("NaN") << OptInt();
        QTest::newRow("text Infinity") << QJsonValue("Infinity") << OptInt();
        QTest::newRow("boolean") << QJsonValue(true) << OptInt();
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << OptInt();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << OptInt();
        QTest::newRow("absent") << absent << OptInt();
    }
    void readsInt()
    {
        QFETCH(QJsonValue, value);
        QFETCH(OptInt, expected);
        QCOMPARE(asInt(value), expected);
    }

    // Text that overflows or underflows still gives a value here, infinity or zero, where asInt
    // refuses infinity.
    void readsDouble_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<OptDouble>("expected");
        QTest::newRow("integer") << QJsonValue(3) << OptDouble(3.0);
        QTest::newRow("real") << QJsonValue(2.25) << OptDouble(2.25);
        QTest::newRow("text") << QJsonValue("2.5") << OptDouble(2.5);
        QTest::newRow("padded text") << QJsonValue("  2.5 ") << OptDouble(2.5);
        QTest::newRow("trailing point") << QJsonValue("5.") << OptDouble(5.0);
        QTest::newRow("signed exponent") << QJsonValue("-1.5E-2") << OptDouble(-0.015);
        QTest::newRow("Infinity") << QJsonValue("-Infinity") << OptDouble(-inf);
        QTest::newRow("overflow") << QJsonValue("1e999") << OptDouble(inf);
        QTest::newRow("underflow") << QJsonValue("1e-999") << OptDouble(0.0);
        // asInt accepts hexadecimal text, asDouble does not, so the two readers cannot share one
        // text parser without a distinction.
        QTest::newRow("hex is no real") << QJsonValue("0x10") << OptDouble();
        // The special words are case-sensitive: "-Infinity" is read above and "NaN" in
        // readsNaNText, but "nan" and "inf" are not.
        QTest::newRow("lower-case nan") << QJsonValue("nan") << OptDouble();
        QTest::newRow("inf") << QJsonValue("inf") << OptDouble();
        QTest::newRow("grouping") << QJsonValue("1,5") << OptDouble();
        QTest::newRow("letter") << QJsonValue("x") << OptDouble();
        QTest::newRow("boolean") << QJsonValue(false) << OptDouble();
        QTest::newRow("absent") << absent << OptDouble();
    }
    void readsDouble()
    {
        QFETCH(QJsonValue, value);
        QFETCH(OptDouble, expected);
        // Comparing optionals uses exact equality, not the tolerance QCOMPARE applies to plain
        // doubles, so parsed text must give the very same double as the literal.
        QCOMPARE(asDouble(value), expected);
    }

    // Kept out of the table because NaN never equals NaN. The first half of the check also makes
    // the dereference valid.
    void readsNaNText()
    {
        const OptDouble nanText = asDouble(QJsonValue("NaN"));
        QVERIFY(nanText && std::isnan(*nanText));
    }

    // Only 1 and 0, as numbers or exact text, and the lower-case words count. Text is neither
    // trimmed nor parsed as a number, so "0.0" gives no value although the number -0.0 reads as
    // false.
    void readsBool_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<OptBool>("expected");
        QTest::newRow("true") << QJsonValue(true) << OptBool(true);
        QTest::newRow("false") << QJsonValue(false) << OptBool(false);
        QTest::newRow("1") << QJsonValue(1) << OptBool(true);
        QTest::newRow("1.0") << QJsonValue(1.0) << OptBool(true);
        QTest::newRow("text 1") << QJsonValue("1") << OptBool(true);
        QTest::newRow("text true") << QJsonValue("true") << OptBool(true);
        QTest::newRow("0") << QJsonValue(0) << OptBool(false);
        QTest::newRow("-0.0") << QJsonValue(-0.0) << OptBool(false);
        QTest::newRow("text 0") << QJsonValue("0") << OptBool(false);
        QTest::newRow("text false") << QJsonValue("false") << OptBool(false);
        QTest::newRow("capitals") << QJsonValue("TRUE") << OptBool();
        QTest::newRow("padded") << QJsonValue(" 1") << OptBool();
        QTest::newRow("text 0.0") << QJsonValue("0.0") << OptBool();
        QTest::newRow("2") << QJsonValue(2) << OptBool();
        QTest::newRow("NaN") << QJsonValue(notANumber) << OptBool();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << OptBool();
    }
    void readsBool()
    {
        QFETCH(QJsonValue, value);
        QFETCH(OptBool, expected);
        QCOMPARE(asBool(value), expected);
    }

    void readsDate_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QDateTime>("expected"); // invalid: no value
        // The bound 100000000000 is inclusive: that number is seconds and lands in 5138, while one
        // more is milliseconds and lands in 1973.
        QTest::newRow("seconds up to the bound") << QJsonValue(qint64(100000000000)) << utc(5138, 11, 16, 9, 46, 40);
        QTest::newRow("milliseconds beyond it") << QJsonValue(qint64(100000000001)) << utc(1973, 3, 3, 9, 46, 40, 1);
        QTest::newRow("real seconds truncated") << QJsonValue(1.9) << utc(1970, 1, 1, 0, 0, 1);
        // The bound applies to positive numbers only. -86400 is one day of seconds before 1970,
        // and negative milliseconds cannot be expressed.
        QTest::newRow("negative counts as seconds") << QJsonValue(-86400) << utc(1969, 12, 31);
        // The range ends 100,000,000 days from the epoch, at 86,400,000 ms a day.
        QTest::newRow("last millisecond in range") << QJsonValue(qint64(8640000000000000)) << utc(275760, 9, 13);
        QTest::newRow("beyond the range") << QJsonValue(qint64(8640000000000001)) << QDateTime();
        // Times 1000 this is -8640000000001000 ms, one second past the lower end.
        QTest::newRow("seconds beyond the range") << QJsonValue(qint64(-8640000000001)) << QDateTime();
        // Multiplying this by 1000 would overflow qint64, so the range has to be checked before
        // scaling.
        QTest::newRow("most negative seconds") << QJsonValue(std::numeric_limits<qint64>::min()) << QDateTime();
        QTest::newRow("NaN") << QJsonValue(notANumber) << QDateTime();
        QTest::newRow("zone Z") << QJsonValue("2024-05-01T10:00:00Z") << utc(2024, 5, 1, 10);
        // 12:30 less the offset of 2:30 is 10:00 UTC.
        QTest::newRow("offset") << QJsonValue("2024-05-01T12:30:00+02:30") << utc(2024, 5, 1, 10);
        QTest::newRow("compact with offset") << QJsonValue("20240501T123000+0230") << utc(2024, 5, 1, 10);
        // Digits after the third are dropped, not rounded: .1239 gives 123 ms, not 124. A space
        // may stand in for the T.
        QTest::newRow("fraction") << QJsonValue("2024-05-01 10:00:00.1239Z") << utc(2024, 5, 1, 10, 0, 0, 123);
        QTest::newRow("hours only") << QJsonValue("2024-05-01T10Z") << utc(2024, 5, 1, 10);
        QTest::newRow("signed six-digit year") << QJsonValue("+002024-05-01T00:00:00Z") << utc(2024, 5, 1);
        // QDate has no year 0, so ISO year 0000 maps to its year -1.
        QTest::newRow("year zero is 1 BC") << QJsonValue("0000-01-01T00:00:00Z") << QDateTime(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("no month 13") << QJsonValue("2024-13-01") << QDateTime();
        QTest::newRow("no such day") << QJsonValue("2023-02-29") << QDateTime();
        QTest::newRow("three-digit year") << QJsonValue("202-05-01") << QDateTime();
        QTest::newRow("padded text") << QJsonValue(" 2024-05-01") << QDateTime();
        QTest::newRow("zone without time") << QJsonValue("2024-05-01Z") << QDateTime();
        QTest::newRow("words") << QJsonValue("yesterday evening") << QDateTime();
        QTest::newRow("boolean") << QJsonValue(true) << QDateTime();
    }
    void readsDate()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> read = asDate(value);
        QCOMPARE(read.has_value(), expected.isValid());
        if (read) {
            // Epoch milliseconds are the same in any zone, so the conversion to local time needs
            // its own check beside the instant.
            QCOMPARE(read->timeSpec(), Qt::LocalTime);
            QCOMPARE(read->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        }
    }

    // Without a zone the text is a wall-clock time here.
    void readsLocalDate()
    {
        // Local midnight here is 18:30 UTC on 30 April, so reading the text as UTC would miss by 5
        // h 30 min.
        const std::optional<QDateTime> day = asDate(QJsonValue("2024-05-01"));
        QVERIFY(day);
        QCOMPARE(*day, QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime));
        QCOMPARE(asDate(QJsonValue("2024-05-01T10:15")), QDateTime(QDate(2024, 5, 1), QTime(10, 15), Qt::LocalTime));
    }

    void readsMaps()
    {
        const QJsonObject a{{"a", 1}};
        const QJsonObject b{{"b", 2}};
        QCOMPARE(asMap(a), a);
        QCOMPARE(asMap(QJsonValue(QJsonArray{a})), std::nullopt);
        // Elements that are not objects are dropped and the order of the others is kept, so
        // positions may shift.
        QCOMPARE(asMapList(QJsonArray{a, 3, QJsonValue::Null, b}), (QList<QJsonObject>{a, b}));
        QCOMPARE(asMapList(a), QList<QJsonObject>{});
        QCOMPARE(asMapList(absent), QList<QJsonObject>{});
    }

    // Unlike asMapList, an unreadable element is kept as false: "x" fills the third place, so the
    // result has as many entries as the input.
    void readsBoolList()
    {
        QCOMPARE(asBoolList(QJsonArray{true, "1", "x", 0}), (QList<bool>{true, true, false, false}));
        // A lone value is not wrapped into a list, even though asBool would read this text as
        // true.
        QCOMPARE(asBoolList(QJsonValue("true")), QList<bool>{});
    }

    // Only text gives a string: numbers, booleans and objects are not converted, and blanks are
    // not trimmed.
    void readsString_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected"); // null: no value
        QTest::newRow("text") << QJsonValue("de_mirage") << QStringLiteral("de_mirage");
        QTest::newRow("blanks stay") << QJsonValue("  ") << QStringLiteral("  ");
        QTest::newRow("empty") << QJsonValue("") << QString();
        QTest::newRow("number") << QJsonValue(0) << QString();
        QTest::newRow("boolean") << QJsonValue(true) << QString();
        QTest::newRow("object") << QJsonValue(QJsonObject{}) << QString();
        QTest::newRow("absent") << absent << QString();
    }
    void readsString()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        // A null QString stands for "no value" and is turned into an empty optional. isNull is
        // needed because isEmpty would not tell a null string from a present one of length zero.
        QCOMPARE(asString(value), expected.isNull() ? std::nullopt : std::optional<QString>(expected));
    }
};

// Generates main, which creates the application object and runs the private slots. As the Q_OBJECT
// class lives in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(LenientJsonTest)
#include "tst_lenient_json.moc"
