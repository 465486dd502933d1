/*
 * Pins down three string helpers with tables of inputs and expected results: one picks a colour
 * from an id, one makes initials from a name, one shortens an id. Each check has a partner ending
 * in _data that fills a table, and Qt Test runs the check once for each row. QFETCH reads the
 * row's cells by column name, so the names and types on both sides have to match.
 */
#include "shared/utils/identity.h"

#include <QTest>

using namespace ostrim;

class TestIdentity : public QObject {
    Q_OBJECT

private slots:
    void identityColor_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<uint>("color");
        // The colour follows the sum of the UTF-16 code units modulo 5, and the rows reach all
        // five remainders. An empty id sums to 0 and so shares its colour with "ab" and "d".
        QTest::newRow("empty") << "" << 0xFF7C5CFCu;
        QTest::newRow("a: 97 mod 5 = 2") << "a" << 0xFF8B5CF6u;
        QTest::newRow("ab: 195 mod 5 = 0") << "ab" << 0xFF7C5CFCu;
        QTest::newRow("b: 98 mod 5 = 3") << "b" << 0xFF06B6D4u;
        QTest::newRow("c: 99 mod 5 = 4") << "c" << 0xFFEC4899u;
        QTest::newRow("f: 102 mod 5 = 2") << "f" << 0xFF8B5CF6u;
        QTest::newRow("d: 100 mod 5 = 0, not empty") << "d" << 0xFF7C5CFCu;
        QTest::newRow("e: 101 mod 5 = 1") << "e" << 0xFF10B981u;
        // Both code units of the surrogate pair count: 0xD83D + 0xDE00 = 112189, mod 5 = 4.
        QTest::newRow("emoji") << QStringLiteral("😀") << 0xFFEC4899u;
    }
    void identityColor()
    {
        QFETCH(QString, id);
        QFETCH(uint, color);
        // The qualifier is needed: inside the class the plain name finds the slot, which takes no
        // arguments.
        QCOMPARE(ostrim::identityColor(id), color);
    }

    void initialsOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "ada lovelace" << 2 << "AL";
        QTest::newRow("middle word skipped") << "Ada King Lovelace" << 2 << "AL";
        QTest::newRow("one word") << "ada" << 2 << "AD";
        QTest::newRow("one letter") << "a" << 2 << "A";
        QTest::newRow("empty") << "" << 2 << "?";
        QTest::newRow("blank") << " \t\n " << 2 << "?";
        QTest::newRow("max 1, two words") << "ada lovelace" << 1 << "A";
        QTest::newRow("max 1, one word") << "ada" << 1 << "A";
        QTest::newRow("extra blanks") << "  ada   lovelace " << 2 << "AL";
        QTest::newRow("no-break space") << QStringLiteral("ada\u00A0lovelace") << 2 << "AL";
        QTest::newRow("ideographic space and line separator") << QStringLiteral("\u3000ada\u2028lovelace\u3000") << 2 << "AL";
        QTest::newRow("byte order mark is no blank") << QStringLiteral("ada\uFEFFlovelace") << 2 << "AD";
        QTest::newRow("zero-width space is no blank") << QStringLiteral("\u200Bada") << 2 << QStringLiteral("\u200BA");
        // The cut to max comes before upper-casing, so the result can be longer than max: ß
        // becomes SS, and two units give three letters.
        QTest::newRow("full upper-case mapping") << QStringLiteral("ßo") << 2 << "SSO";
        QTest::newRow("language-independent") << "istanbul" << 2 << "IS";
        QTest::newRow("code units, not characters") << QStringLiteral("😀 x") << 2 << QStringLiteral("\xD83DX");
        // A max of 0 gives an empty string, while "?" is kept for a name without words.
        QTest::newRow("max 0") << "ada" << 0 << "";
    }
    void initialsOf()
    {
        QFETCH(QString, name);
        QFETCH(int, max);
        QFETCH(QString, initials);
        QCOMPARE(ostrim::initialsOf(name, max), initials);
    }

    void shortId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("short") << "abc" << "abc";
        QTest::newRow("eight") << "12345678" << "12345678";
        QTest::newRow("nine") << "123456789" << "12345678";
    }
    void shortId()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(ostrim::shortId(id), expected);
    }
};

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
