/*
 * Checks how DateTime parses ISO 8601 text, writes it again and converts between UTC and local
 * time. A value is an instant in microseconds plus a flag for UTC or local, and both count in
 * equality. The results for local values depend on the time zone of the process, which init sets
 * before each test and each data row, so a test may change the zone without affecting the next
 * one.
 */
#include "shared/utils/date_time.h"
#include "shared/utils/decode_error.h"

#include <QTest>

#include <ctime>

using namespace ostrim;

namespace {

// Changes the zone for the whole process.
void setTimeZone(const char *tz)
{
    qputenv("TZ", tz);
    // Makes the C library read TZ again; setting the variable alone need not affect a zone it has
    // already loaded.
    tzset();
}

} // namespace

class TestDateTime : public QObject {
    Q_OBJECT

private slots:
    // Two hours east of UTC, no daylight saving.
    void init() { setTimeZone("XST-2"); }

    void parsesAndWrites_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("written");
        QTest::newRow("UTC") << "2024-05-01T12:00:00Z" << true << "2024-05-01T12:00:00.000Z";
        QTest::newRow("local wall clock") << "2024-05-01T12:00:00" << false << "2024-05-01T12:00:00.000";
        // An offset is used to work out the instant and is then dropped: 12:00:00.5 at +02:00
        // becomes 10:00:00.500 in UTC.
        QTest::newRow("blank and offset") << "2024-05-01 12:00:00.5+02:00" << true << "2024-05-01T10:00:00.500Z";
        // A negative offset lies behind UTC, so its hours and minutes are added: 12:00 plus 1:30
        // is 13:30.
        QTest::newRow("negative offset with minutes") << "2024-05-01T12:00:00-01:30" << true << "2024-05-01T13:30:00.000Z";
        QTest::newRow("lower-case zone") << "2024-05-01t12:00:00z" << true << "2024-05-01T12:00:00.000Z";
        QTest::newRow("microseconds") << "2024-05-01T12:00:00.000001Z" << true << "2024-05-01T12:00:00.000001Z";
        // The extra digits are cut off; rounding would end in 123457.
        QTest::newRow("digits past microseconds dropped") << "2024-05-01T12:00:00.123456789Z" << true
                                                          << "2024-05-01T12:00:00.123456Z";
        QTest::newRow("comma fraction, basic format") << "20240501T120000,25+0100" << true << "2024-05-01T11:00:00.250Z";
        // Without a time the value is midnight, and without a zone it is local.
        QTest::newRow("date only") << "2024-05-01" << false << "2024-05-01T00:00:00.000";
        QTest::newRow("hours and minutes") << "2024-05-01T12:30" << false << "2024-05-01T12:30:00.000";
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << true << "2024-02-29T00:00:00.000Z";
        // This is one microsecond before the epoch, a count of -1. Splitting a negative count into
        // date and time must round down, or the value would land on the wrong day.
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999999Z" << true << "1969-12-31T23:59:59.999999Z";
        // Years outside 0 to 9999 have a sign and six digits, both when read and when written.
        QTest::newRow("year past 9999") << "+010000-01-01T00:00:00Z" << true << "+010000-01-01T00:00:00.000Z";
        QTest::newRow("year before 0") << "-000001-12-31T23:59:59Z" << true << "-000001-12-31T23:59:59.000Z";
    }
    void parsesAndWrites()
    {
        QFETCH(QString, text);
        QFETCH(bool, utc);
        QFETCH(QString, written);
        const DateTime value = DateTime::parse(text);
        QCOMPARE(value.isUtc(), utc);
        QCOMPARE(value.toIso8601String(), written);
        // Equality includes the flag, so the written text must bring back both the instant and
        // whether it is UTC.
        QCOMPARE(DateTime::parse(written), value);
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        // Each text breaks one rule, such as a day, hour or second out of range, an incomplete
        // fraction or offset, a zone after a bare date, or a blank at either end. The text also
        // serves as the name of its row.
        for (const char *text : {"", "yesterday", "2023-02-29", "2024-13-01", "2024-00-10", "2024-05-01T24:00:00Z",
                                 "2024-05-01T12:60", "2024-05-01T12:00:60Z", "2024-05-01T", "2024-05-01T12:00:00.",
                                 "2024-05-01T12:00:00ZZ", "2024-05-01T12:00:00+2", "2024-05-01T12:00:00+24:00",
                                 " 2024-05-01", "2024-05-01Z", "24-05-01", "+2024-05-01", "2024-05-01T12:00:00Z "})
            QTest::newRow(text) << QString::fromLatin1(text);
        // The form is correct, as with year 10000 above, but the year is too far away to be held.
        QTest::newRow("beyond the supported range") << "+300000-01-01T00:00:00Z";
    }
    void rejects()
    {
        QFETCH(QString, text);
        QVERIFY(!DateTime::tryParse(text));
        try {
            DateTime::parse(text);
            // QFAIL returns from the test and does not throw, so the handler below does not see
            // it.
            QFAIL("parse accepted the text");
        } catch (const FormatError &e) {
            QCOMPARE(e.message(), "Invalid date format: " + text);
        }
    }

    void localValuesShowTheLocalWallClock()
    {
        const DateTime utc = DateTime::parse(u"2024-05-01T12:00:00Z");
        const DateTime local = utc.toLocal();
        QVERIFY(!local.isUtc());
        QCOMPARE(local.microsecondsSinceEpoch(), utc.microsecondsSinceEpoch());
        QCOMPARE(local.toIso8601String(), QStringLiteral("2024-05-01T14:00:00.000"));
        QCOMPARE(local.toQDateTime().time(), QTime(14, 0));
        QCOMPARE(local.toUtc(), utc);

        // Same instant, different flag: not equal.
        QVERIFY(local != utc);
        // The same local time reached by parsing and by conversion must be equal and have the same
        // hash.
        QCOMPARE(DateTime::parse(u"2024-05-01T14:00:00"), local);
        QCOMPARE(qHash(DateTime::parse(u"2024-05-01T14:00:00")), qHash(local));
    }

    void wallClockTimesAroundDaylightSaving_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("instant");
        // Summer time is two hours ahead of UTC, so 12:00 becomes 10:00; in winter it is one hour,
        // which gives 11:00.
        QTest::newRow("summer") << "2024-07-01T12:00:00" << "2024-07-01T10:00:00.000Z";
        QTest::newRow("winter") << "2024-01-01T12:00:00" << "2024-01-01T11:00:00.000Z";
        // 02:30 does not exist on the morning clocks jump from 02:00 to 03:00.
        QTest::newRow("skipped hour") << "2024-03-31T02:30:00" << "2024-03-31T01:30:00.000Z";
    }
    void wallClockTimesAroundDaylightSaving()
    {
        QFETCH(QString, text);
        QFETCH(QString, instant);
        // One hour east of UTC, with summer time from the last Sunday in March to the last Sunday
        // in October. The skipped 02:30 is read with the winter offset still in force, which gives
        // 01:30 UTC, or 03:30 on the clock after the jump.
        setTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
        QCOMPARE(DateTime::parse(text).toUtc().toIso8601String(), instant);
    }

    void convertsFromQDateTime()
    {
        const QDateTime utc(QDate(2024, 5, 1), QTime(12, 0, 0, 250), Qt::UTC);
        QCOMPARE(DateTime::fromQDateTime(utc), DateTime::parse(u"2024-05-01T12:00:00.250Z"));
        // The same instant as a local QDateTime must give a local value, so 12:00 UTC compares
        // equal to 14:00 without a zone.
        QCOMPARE(DateTime::fromQDateTime(utc.toLocalTime()), DateTime::parse(u"2024-05-01T14:00:00.250"));
        QVERIFY(!DateTime::now().isUtc());
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"
