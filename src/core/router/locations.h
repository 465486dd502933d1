#pragma once

#include <optional>

#include <QString>

namespace ostrim {

// The screens that are reached with an id, as route patterns. The application's route
// table matches them; the helpers below fill them in, so a location is built in one way.
namespace routes {
inline const QString channel = QStringLiteral("/channel/:channelId");
inline const QString dm = QStringLiteral("/dm/:dmChannelId");
inline const QString pullRequests = QStringLiteral("/server/:serverId/pulls");
} // namespace routes

// "/channel/<id>", "/dm/<id>" and "/server/<id>/pulls", the id percent-encoded as one
// path segment; none for an id that cannot stand as one (empty, "." or "..").
std::optional<QString> channelLocation(const QString& channelId);
std::optional<QString> dmLocation(const QString& dmChannelId);
std::optional<QString> pullRequestsLocation(const QString& serverId);

} // namespace ostrim
