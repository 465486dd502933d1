#include "features/messages/presentation/message_links.h"

#include <QHostAddress>
#include <QUrl>

#include <algorithm>

namespace ostrim::detail {

namespace {

// The host as the network sees it: lowercase, non-ASCII names in their ASCII form, a
// leading "www." dropped (a link to the same site with or without it reads the same).
QString hostOf(const QUrl& url)
{
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.startsWith(QLatin1String("www."))) {
        host.remove(0, 4);
    }
    return host;
}

} // namespace

QString linkDestination(const QString& href)
{
    const QUrl url(href.trimmed());
    return url.isValid() ? url.toDisplayString(QUrl::EncodeUnicode) : href;
}

QString misleadingHost(const QString& shown, const QString& href)
{
    const QString text = shown.trimmed();
    if (text.isEmpty() || text.contains(QLatin1Char(' '))) {
        return {};
    }
    const bool withScheme = text.contains(QLatin1String("://"));
    const QUrl read = withScheme ? QUrl(text) : QUrl(QStringLiteral("http://") + text);
    const QString readHost = hostOf(read);
    // Words that are no address ("here", "the notes") mislead nobody about where they go.
    if (!read.isValid() || readHost.isEmpty()) {
        return {};
    }
    if (!withScheme) {
        // A name of the web ends in a word ("ostrim.app"), an address of the machine is four numbers.
        const QString last = readHost.section(QLatin1Char('.'), -1);
        const bool named = readHost.contains(QLatin1Char('.')) && std::any_of(last.cbegin(), last.cend(), [](QChar c) { return c.isLetter(); });
        if (!named && !(readHost.count(QLatin1Char('.')) == 3 && !QHostAddress(readHost).isNull())) {
            return {};
        }
    }
    const QUrl target(href.trimmed());
    if (readHost == hostOf(target)) {
        return {};
    }
    return read.host(QUrl::FullyEncoded);
}

} // namespace ostrim::detail
