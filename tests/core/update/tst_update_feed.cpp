/*
 * Tables of literal input check the text side of updating: version comparison, picking one Windows
 * release out of a feed, decoding entities and judging an installer address. Qt Test fills a table
 * from each _data slot, then runs the slot of the same name once per row, so a new rule is usually
 * a new row. The rows share no state and need no network, because the functions under test take
 * their input as arguments. Only the offer's own comparison depends on the running version.
 */
#include <QSignalSpy>
#include <QTest>

#include "core/update/update_feed.h"
#include "core/update/update_info.h"
#include "core/version/version.h"

using namespace ostrim;

namespace {

// The marker comes first and the caller's attributes follow, so two calls joined with + give a
// feed with two Windows tags in a known order.
QString win(const QString& attributes) { return QStringLiteral("<enclosure sparkle:os=\"windows\" %1 />").arg(attributes); }

} // namespace

// Slots are found through the meta-object and paired by name: renaming one without its _data
// partner leaves the test without its rows.
class UpdateFeedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isNewer_data();
    void isNewer();
    void parse_data();
    void parse();
    void entities_data();
    void entities();
    void installerAddress_data();
    void installerAddress();
};

void UpdateFeedTest::isNewer_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    QTest::newRow("patch") << "1.12.1" << true;
    QTest::newRow("minor with suffix") << "1.13.0-beta" << true;
    QTest::newRow("major only") << "2" << true;
    // Missing pieces count as 0, so 1.12 equals 1.12.0, and equal is not newer.
    QTest::newRow("shorter, equal") << "1.12" << false;
    QTest::newRow("longer, equal") << "1.12.0.0" << false;
    QTest::newRow("older") << "1.9.9" << false;
    QTest::newRow("leading v") << "v1.12.0" << false;
    // The last piece, "0-rc1", keeps its digits 0 and 1 and reads as 1, which is above 0. A
    // pre-release of the same version therefore counts as newer.
    QTest::newRow("suffix digits join the piece") << "1.12.0-rc1" << true;
    // The middle piece overflows and becomes 0, so 1.0.0 is compared with 1.12.0 and loses. A
    // garbled number cannot force an offer.
    QTest::newRow("piece too large reads as 0") << "1.99999999999999999999999.0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("extra piece") << "1.12.0.1" << true;
}

void UpdateFeedTest::isNewer()
{
    QFETCH(QString, version);
    QFETCH(bool, newer);
    // Against a version of the table's own, so that raising the project's version leaves the
    // rows true; the offer itself is compared against the running version.
    QCOMPARE(UpdateInfo::isNewer(version, QStringLiteral("1.12.0")), newer);
    // The member must agree with the static function given kAppVersion. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    QCOMPARE((UpdateInfo{version, {}, 0, {}}.isNewer()), UpdateInfo::isNewer(version, QString::fromLatin1(kAppVersion)));
}

void UpdateFeedTest::parse_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    // The type of a cell must match its column exactly, hence qint64(0) in the rows and not a
    // plain 0.
    QTest::addColumn<qint64>("length");
    // An invalid variant stands for an absent attribute, while a variant holding an empty string
    // stands for one that is present but empty.
    QTest::addColumn<QVariant>("arguments"); // invalid: none

    const QString a = QStringLiteral("https://dl.example/a.exe");
    const QString b = QStringLiteral("https://dl.example/b.exe");
    QTest::newRow("other system first")
        << "<enclosure url=\"" + a + "\" sparkle:os=\"macos\" sparkle:version=\"9\" />"
               + win("url=\"" + b + "\" sparkle:version=\"2.0\"")
        << true << "2.0" << b << qint64(0) << QVariant();
    // The attributes of two tags are not mixed: version 3.0 is dropped together with its
    // incomplete tag.
    QTest::newRow("first windows tag lacks url")
        << win("sparkle:version=\"3.0\"") + win("url=\"" + b + "\" sparkle:version=\"2.0\" length=\"42\"")
        << true << "2.0" << b << qint64(42) << QVariant();
    // The build number 1300 would beat any 1.x version in a comparison, so the short version must
    // take precedence when both are given.
    QTest::newRow("short version wins")
        << win("url=\"" + a + "\" sparkle:version=\"1300\" sparkle:shortVersionString=\"1.13.0\"") << true << "1.13.0"
        << a << qint64(0) << QVariant();
    // Feed order decides, not the highest version: 1.0 is returned although 9.0 follows.
    QTest::newRow("first complete tag taken even if older")
        << win("url=\"" + a + "\" sparkle:version=\"1.0\"") + win("url=\"" + b + "\" sparkle:version=\"9.0\"") << true
        << "1.0" << a << qint64(0) << QVariant();
    QTest::newRow("no version at all") << win("url=\"" + a + "\"") << false << "" << "" << qint64(0) << QVariant();
    // An unreadable length becomes 0, which means unknown, and does not cost the release its
    // place.
    QTest::newRow("length not a number")
        << win("url=\"" + a + "\" sparkle:version=\"2\" length=\"big\"") << true << "2" << a << qint64(0) << QVariant();
    QTest::newRow("length with blanks")
        << win("url=\"" + a + "\" sparkle:version=\"2\" length=\" 1048576 \"") << true << "2" << a << qint64(1048576)
        << QVariant();
    QTest::newRow("arguments, also empty ones stay present")
        << win("url=\"" + a + "\" sparkle:version=\"2\" sparkle:installerArguments=\"\"") << true << "2" << a << qint64(0)
        << QVariant(QString());
    QTest::newRow("entities in the address")
        << win("url=\"https://dl.example/get?v=2&amp;arch=x64&#38;os=win\" sparkle:version=\"2\"") << true << "2"
        << "https://dl.example/get?v=2&arch=x64&os=win" << qint64(0) << QVariant();
    // The quotes are written as &quot; so that they don't end the attribute. Decoding has to come
    // after the value is cut out, or the value would stop at /DIR=.
    QTest::newRow("entities in the arguments")
        << win("url=\"" + a + "\" sparkle:version=\"2\" sparkle:installerArguments=\"/DIR=&quot;C:\\O&amp;S&quot;\"")
        << true << "2" << a << qint64(0) << QVariant(QStringLiteral("/DIR=\"C:\\O&S\""));
    QTest::newRow("commented-out release is not offered")
        << "<!-- " + win("url=\"" + a + "\" sparkle:version=\"99\"") + " -->" + win("url=\"" + b + "\" sparkle:version=\"2\"")
        << true << "2" << b << qint64(0) << QVariant();
    // With no closing mark the comment reaches to the end of the text, so the tag inside it is not
    // found.
    QTest::newRow("unterminated comment hides the rest")
        << "<!-- " + win("url=\"" + a + "\" sparkle:version=\"99\"") << false << "" << "" << qint64(0) << QVariant();
    // A forbidden address makes the tag count as incomplete: the search goes on to the next one
    // and does not give up.
    QTest::newRow("plain http elsewhere is skipped")
        << win("url=\"http://dl.example/a.exe\" sparkle:version=\"99\"") + win("url=\"" + b + "\" sparkle:version=\"2\"")
        << true << "2" << b << qint64(0) << QVariant();
    QTest::newRow("http on loopback is the local backend")
        << win("url=\"http://127.0.0.1:4000/a.exe\" sparkle:version=\"2\"") << true << "2"
        << "http://127.0.0.1:4000/a.exe" << qint64(0) << QVariant();
    QTest::newRow("marker in single quotes is not the marker")
        << "<enclosure sparkle:os='windows' url=\"" + a + "\" sparkle:version=\"2\" />" << false << "" << "" << qint64(0)
        << QVariant();
    // The url counts as missing here, so the tag is incomplete even though its marker and version
    // are fine.
    QTest::newRow("single-quoted values are not read")
        << win("url='" + a + "' sparkle:version=\"2\"") << false << "" << "" << qint64(0) << QVariant();
    QTest::newRow("tag without a slash")
        << "<enclosure sparkle:os=\"windows\" url=\"" + a + "\" sparkle:version=\"2\">" << true << "2" << a << qint64(0)
        << QVariant();
    QTest::newRow("a longer tag name is no enclosure")
        << "<enclosures sparkle:os=\"windows\" url=\"" + a + "\" sparkle:version=\"2\" />" << false << "" << "" << qint64(0)
        << QVariant();
    QTest::newRow("a name going on with an underscore is another tag, the next one is read")
        << "<enclosure_x sparkle:os=\"windows\" url=\"" + a + "\" sparkle:version=\"9\" />"
               + win("url=\"" + b + "\" sparkle:version=\"2\"")
        << true << "2" << b << qint64(0) << QVariant();
    QTest::newRow("the name on a line of its own")
        << "<enclosure\n  sparkle:os=\"windows\"\n  url=\"" + a + "\"\n  sparkle:version=\"2\" />" << true << "2" << a
        << qint64(0) << QVariant();
    // The first tag has no closing bracket, so it takes in the second up to that one's end. The
    // joined text holds two urls, of which the first is read, while the marker and the version
    // come from the second.
    QTest::newRow("a tag cut short runs to the end of the next")
        << "<enclosure url=\"" + a + "\" " + win("url=\"" + b + "\" sparkle:version=\"2\"") << true << "2" << a << qint64(0)
        << QVariant();
    // The first tag is skipped for its http address, and the second has no closing bracket
    // anywhere after it, so nothing is left to return.
    QTest::newRow("an unclosed tag at the end is not read")
        << win("url=\"http://dl.example/a.exe\" sparkle:version=\"9\"")
               + "<enclosure sparkle:os=\"windows\" url=\"" + b + "\" sparkle:version=\"2\""
        << false << "" << "" << qint64(0) << QVariant();
}

void UpdateFeedTest::parse()
{
    QFETCH(QString, feed);
    QFETCH(bool, found);
    const std::optional<UpdateInfo> info = UpdateFeed::parseWindowsEnclosure(feed);
    QCOMPARE(info.has_value(), found);
    // The remaining columns of such a row are mere fillers, and info holds no value to compare
    // them with.
    if (!found) {
        return;
    }
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(qint64, length);
    QFETCH(QVariant, arguments);
    QCOMPARE(info->version, version);
    QCOMPARE(info->url, url);
    QCOMPARE(info->length, length);
    // Presence is compared first: a mismatch ends the test here, before the empty optional could
    // be dereferenced below.
    QCOMPARE(info->installerArguments.has_value(), arguments.isValid());
    if (arguments.isValid()) {
        QCOMPARE(*info->installerArguments, arguments.toString());
    }
}

void UpdateFeedTest::entities_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("named") << "&lt;&gt;&amp;&quot;&apos;" << "<>&\"'";
    QTest::newRow("decimal and hex") << "&#65;&#x42;&#X43;" << "ABC";
    // The text is gone through once. A second pass would turn the resulting &lt; into <.
    QTest::newRow("decoded once only") << "&amp;lt;" << "&lt;";
    QTest::newRow("unknown stays") << "&nbsp;&copy" << "&nbsp;&copy";
    // Zero, a value above 0x10FFFF, a surrogate and two references without digits: none gives a
    // character, so the source text is kept as it is.
    QTest::newRow("no code point stays") << "&#0;&#x110000;&#xD800;&#;&#x;" << "&#0;&#x110000;&#xD800;&#;&#x;";
    QTest::newRow("signs and blanks are no digits") << "&#+65;&# 65;" << "&#+65;&# 65;";
    // This code point takes two UTF-16 units in a QString, so storing it in a single QChar would
    // fail the row.
    QTest::newRow("beyond the basic plane") << "&#x1F680;" << QString::fromUtf8("\xF0\x9F\x9A\x80");
    QTest::newRow("lone ampersand") << "a & b" << "a & b";
}

void UpdateFeedTest::entities()
{
    QFETCH(QString, raw);
    QFETCH(QString, decoded);
    QCOMPARE(UpdateFeed::decodeEntities(raw), decoded);
}

void UpdateFeedTest::installerAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://dl.example/a.exe" << true;
    QTest::newRow("HTTPS in capitals") << "HTTPS://dl.example/a.exe" << true;
    QTest::newRow("http elsewhere") << "http://dl.example/a.exe" << false;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:4000/a.exe" << true;
    QTest::newRow("http loopback /8") << "http://127.8.0.1/a.exe" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:4000/a.exe" << true;
    QTest::newRow("http localhost") << "http://localhost/a.exe" << true;
    // This is a domain name that merely begins like the loopback address, so comparing prefixes of
    // the host would wrongly let it through.
    QTest::newRow("http lookalike") << "http://127.0.0.1.example/a.exe" << false;
    QTest::newRow("file") << "file:///C:/a.exe" << false;
    QTest::newRow("ftp") << "ftp://dl.example/a.exe" << false;
    // The scheme alone is not enough: an https address with an empty host is refused.
    QTest::newRow("no host") << "https:///a.exe" << false;
    QTest::newRow("relative") << "/downloads/a.exe" << false;
}

void UpdateFeedTest::installerAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(UpdateFeed::isAllowedInstallerUrl(QUrl(url)), allowed);
}

QTEST_GUILESS_MAIN(UpdateFeedTest)
#include "tst_update_feed.moc"
