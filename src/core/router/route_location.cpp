#include "core/router/route_location.h"

#include <QStringList>
#include <QUrl>

namespace ostrim {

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
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    out.path = path;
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
    if (want.size() != have.size()) {
        return std::nullopt;
    }
    QMap<QString, QString> params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        const QString& w = want.at(i);
        const QString& h = have.at(i);
        if (w.startsWith(QLatin1Char(':'))) {
            if (h.isEmpty()) {
                return std::nullopt;
            }
            params.insert(w.mid(1), QUrl::fromPercentEncoding(h.toUtf8()));
        } else if (w != h) {
            return std::nullopt;
        }
    }
    return params;
}

} // namespace ostrim
