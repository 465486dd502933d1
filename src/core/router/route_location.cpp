/*
 * Turns location text into a path and query, matches paths against patterns and fills patterns in
 * again. Paths stay percent-encoded throughout: ids are decoded only on leaving matchRoutePattern
 * and encoded again in locationOf. Parsing and filling in share pathSegment's encoding, so their
 * paths can be compared as strings.
 */
#include "core/router/route_location.h"

#include <QStringList>
#include <QUrl>

#include <stdexcept>

#include "core/network/api_path.h"

namespace ostrim {

namespace {

bool namesAnId(const QString& decoded)
{
    return !decoded.isEmpty() && decoded != QLatin1String(".") && decoded != QLatin1String("..");
}

// A segment in the one form ids are written in; one that names no id stays as it came.
QString canonicalSegment(const QString& segment)
{
    // Decoding first keeps an encoded segment from being encoded twice: "caf%C3%A9" becomes
    // "café", then "caf%C3%A9" again.
    const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
    return namesAnId(decoded) ? pathSegment(decoded) : segment;
}

} // namespace

QString RouteLocation::toString() const
{
    const QString q = query.toString(QUrl::FullyEncoded);
    return q.isEmpty() ? path : path + QLatin1Char('?') + q;
}

RouteLocation RouteLocation::parse(const QString& location)
{
    RouteLocation out;
    const qsizetype cut = location.indexOf(QLatin1Char('?'));
    QString path = cut < 0 ? location : location.left(cut);
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        path.truncate(hash);
    }
    // The size test keeps "/" itself.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // The leading slash gives an empty first segment: "/dm/7" splits into "", "dm" and "7".
    // canonicalSegment leaves the empty one alone, so joining restores the slash.
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments) {
        segment = canonicalSegment(segment);
    }
    out.path = segments.join(QLatin1Char('/'));
    if (cut >= 0) {
        QString q = location.mid(cut + 1);
        const qsizetype qHash = q.indexOf(QLatin1Char('#'));
        if (qHash >= 0) {
            q.truncate(qHash);
        }
        out.query = QUrlQuery(q);
    }
    return out;
}

std::optional<QMap<QString, QString>> matchRoutePattern(const QString& pattern, const QString& path)
{
    // The path stays percent-encoded while it is split, so an id holding an encoded
    // slash remains one segment.
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    // Equal counts rule out prefix matches: "/server/:serverId" has three segments,
    // "/server/5/pulls" four.
    if (want.size() != have.size()) {
        return std::nullopt;
    }
    QMap<QString, QString> params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        const QString& w = want.at(i);
        const QString& h = have.at(i);
        if (w.startsWith(QLatin1Char(':'))) {
            const QString id = QUrl::fromPercentEncoding(h.toUtf8());
            if (!namesAnId(id)) {
                return std::nullopt;
            }
            params.insert(w.mid(1), id);
        } else if (w != h) {
            // Compared with the still encoded path, so a pattern's fixed segments must be written
            // in encoded form.
            return std::nullopt;
        }
    }
    return params;
}

QString locationOf(const QString& pattern, const QMap<QString, QString>& params)
{
    QStringList segments = pattern.split(QLatin1Char('/'));
    for (QString& segment : segments) {
        if (segment.startsWith(QLatin1Char(':'))) {
            const auto it = params.constFind(segment.mid(1));
            if (it == params.cend()) {
                throw std::invalid_argument("a route parameter has no value");
            }
            segment = pathSegment(*it);
        }
    }
    return segments.join(QLatin1Char('/'));
}

} // namespace ostrim
