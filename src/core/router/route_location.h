#pragma once

#include <optional>

#include <QMap>
#include <QString>
#include <QUrlQuery>

namespace ostrim {

// Where the router is: a path and its query, e.g. "/channel/42?jump=7".
struct RouteLocation {
    QString path;
    QUrlQuery query;

    // "/path" or "/path?query".
    QString toString() const;
    bool operator==(const RouteLocation& o) const { return path == o.path && query == o.query; }

    // Reads a location text. A trailing slash is dropped ("/home/" is "/home"). Each path
    // segment takes the form the id helper (pathSegment) gives it, so "/channel/café" and
    // "/channel/caf%C3%A9" are one location.
    static RouteLocation parse(const QString& location);
};

// What a route builder receives: the location's path, the pattern's parameters (each
// one path segment, percent-decoded, never empty) and the query.
struct RouteMatch {
    QString path;
    QMap<QString, QString> params;
    QUrlQuery query;
};

// Matches a path against a pattern such as "/server/:serverId/pulls", segment by segment.
// A ":name" segment matches exactly one path segment that decodes to an id (not empty, not
// "." or ".."); the others match literally.
std::optional<QMap<QString, QString>> matchRoutePattern(const QString& pattern, const QString& path);

// The location of a pattern with its parameters filled in, each id encoded by pathSegment:
// locationOf("/dm/:dmChannelId", {{"dmChannelId", id}}). Throws std::invalid_argument for an
// id that names nothing (empty, "." or "..") or a parameter the map lacks.
QString locationOf(const QString& pattern, const QMap<QString, QString>& params);

} // namespace ostrim
