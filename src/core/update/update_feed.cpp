/*
 * Finds the first usable Windows installer in an update feed by scanning its text, without an XML
 * parser. parseWindowsEnclosure removes comments, collects the enclosure tags, and takes the first
 * one that has the Windows marker, a version and an allowed address. The collected tags are views
 * into the comment-free text, so that text must outlive them. Entities are decoded only when a
 * single attribute is read.
 */
#include "core/update/update_feed.h"

#include <QHostAddress>
#include <QList>
#include <QStringView>

namespace ostrim::UpdateFeed {

namespace {

// Compared as plain text: letter case, double quotes and the lack of blanks around "=" all count.
const QLatin1String kWindowsMarker("sparkle:os=\"windows\"");

std::optional<QChar> namedEntity(QStringView name)
{
    if (name == u"amp") return QLatin1Char('&');
    if (name == u"lt") return QLatin1Char('<');
    if (name == u"gt") return QLatin1Char('>');
    if (name == u"quot") return QLatin1Char('"');
    if (name == u"apos") return QLatin1Char('\'');
    return std::nullopt;
}

// "#38" or "#x26"; none for anything that is not one valid code point.
std::optional<QString> numericEntity(QStringView body)
{
    if (body.size() < 2 || body[0] != u'#') {
        return std::nullopt;
    }
    const bool hex = body[1] == u'x' || body[1] == u'X';
    const QStringView digits = body.mid(hex ? 2 : 1);
    // Eight digits always fit 32 bits in either base (at most FFFFFFFF or 99999999), so the range
    // check below sees the true number.
    if (digits.isEmpty() || digits.size() > 8) {
        return std::nullopt;
    }
    bool ok = false;
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    // toUInt accepts a sign and blanks; a reference holds digits only.
    for (const QChar c : digits) {
        const bool decimal = c >= u'0' && c <= u'9';
        ok = ok && (decimal || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))));
    }
    // Zero, surrogates and values above 0x10FFFF are not characters that a reference may name.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    const char32_t cp = code;
    // Code points above 0xFFFF take two UTF-16 units, which is why the result is a string and not
    // one QChar.
    return QString::fromUcs4(&cp, 1);
}

// Every "<enclosure ...>" tag of the feed, from its "<" to the first ">" after the name,
// in order. A plain scan and not a regular expression: the feed is read right after the
// first frame, and the expression engine would compile and keep its machine code for this
// alone (about 0.4 MB resident).
QList<QStringView> enclosureTags(QStringView text)
{
    constexpr QStringView open = u"<enclosure";
    // The name ends where a letter, digit or underscore does not follow ("<enclosures" is
    // another tag).
    const auto continuesName = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    };
    QList<QStringView> tags;
    for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1)) {
        const qsizetype afterName = at + open.size();
        if (afterName < text.size() && continuesName(text[afterName])) {
            continue;
        }
        const qsizetype end = text.indexOf(u'>', afterName);
        if (end < 0) {
            // With no ">" from here on, no later tag can be complete either.
            break;
        }
        tags.append(text.sliced(at, end + 1 - at));
        // The search resumes behind this tag's ">", so nothing inside the tag is taken for another
        // one.
        at = end;
    }
    return tags;
}

} // namespace

// Decodes once, from left to right, and does not look at its own output again: "&amp;lt;" becomes
// "&lt;", not "<". A reference it does not know is kept as written.
QString decodeEntities(QStringView value)
{
    QString out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        if (value[i] == u'&') {
            const qsizetype semi = value.indexOf(u';', i + 1);
            // Needs at least one character between "&" and ";" and allows up to 11. A missing ";"
            // (-1) fails the first test. For "&#x26;" the semicolon is at 5 and the body is
            // "#x26".
            if (semi > i + 1 && semi - i <= 12) {
                const QStringView body = value.sliced(i + 1, semi - i - 1);
                if (const auto c = namedEntity(body)) {
                    out.append(*c);
                    i = semi + 1;
                    continue;
                }
                if (const auto s = numericEntity(body)) {
                    out.append(*s);
                    i = semi + 1;
                    continue;
                }
            }
        }
        out.append(value[i]);
        ++i;
    }
    return out;
}

QString withoutComments(const QString& text)
{
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1String("<!--"), from);
        if (open < 0) {
            out.append(QStringView(text).mid(from));
            return out;
        }
        out.append(QStringView(text).sliced(from, open - from));
        // Searching starts behind the four opening characters, so the dashes of "<!-->" do not
        // close the comment they open.
        const qsizetype close = text.indexOf(QLatin1String("-->"), open + 4);
        if (close < 0) {
            // An unclosed comment swallows the rest of the text.
            return out;
        }
        from = close + 3;
    }
}

std::optional<QString> attribute(QStringView tag, QStringView name)
{
    const QString needle = name.toString() + QStringLiteral("=\"");
    const qsizetype at = tag.indexOf(needle);
    if (at < 0) {
        return std::nullopt;
    }
    const qsizetype start = at + needle.size();
    // The closing quote is looked for in the raw text, before decoding, so a "&quot;" inside the
    // value does not end it.
    const qsizetype end = tag.indexOf(u'"', start);
    if (end < 0) {
        return std::nullopt;
    }
    return decodeEntities(tag.sliced(start, end - start));
}

bool isAllowedInstallerUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") {
        return true;
    }
    if (scheme != u"http") {
        return false;
    }
    const QString host = url.host().toLower();
    // Plain http is accepted only for this machine. A host name that is not an IP address gives a
    // null QHostAddress, which is not loopback.
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

std::optional<UpdateInfo> parseWindowsEnclosure(const QString& feed)
{
    const QString text = withoutComments(feed);
    for (const QStringView tagView : enclosureTags(text)) {
        const QString tag = tagView.toString();
        if (!tag.contains(kWindowsMarker)) {
            continue;
        }
        const std::optional<QString> url = attribute(tag, u"url");
        std::optional<QString> version = attribute(tag, u"sparkle:shortVersionString");
        if (!version) {
            version = attribute(tag, u"sparkle:version");
        }
        // An unusable tag is passed over, so a later one can still be chosen. Feed order decides;
        // versions are not compared here.
        if (!url || !version || !isAllowedInstallerUrl(QUrl(*url))) {
            continue;
        }
        UpdateInfo info;
        info.version = *version;
        info.url = *url;
        if (const auto length = attribute(tag, u"length")) {
            bool ok = false;
            const qint64 n = length->trimmed().toLongLong(&ok);
            // A length that is not a number counts as 0 and does not reject the offer.
            info.length = ok ? n : 0;
        }
        // Stays unset when the attribute is absent, which installerArgumentsOf turns into its
        // default.
        info.installerArguments = attribute(tag, u"sparkle:installerArguments");
        return info;
    }
    return std::nullopt;
}

} // namespace ostrim::UpdateFeed
