/*
 * Builds the friends feature's requests as plain values; nothing is sent here. An id that goes
 * into a path passes through pathSegment() first, so it stays one segment, while a username or the
 * id of a user to block travels in a JSON body.
 */
#include "features/friends/friend_endpoints.h"

#include <QJsonObject>

#include "core/network/api_path.h"

namespace ostrim::friend_endpoints {

namespace {

const QString friendsPath = QStringLiteral("/friends");
const QString blockPath = QStringLiteral("/friends/block");

// The query stays empty here, which is why searchUsers builds its request directly. An omitted
// body stays nullopt.
ApiRequest request(const char* method, QString path, std::optional<QJsonValue> body = std::nullopt)
{
    return {method, std::move(path), {}, {}, std::move(body)};
}

// "/friends/" + the id as one segment + the action ("/accept").
QString friendsPathWith(const QString& id, QLatin1String action)
{
    // The action brings its own slash: id "42" with "/accept" gives "/friends/42/accept".
    return friendsPath + QLatin1Char('/') + pathSegment(id) + action;
}

} // namespace

ApiRequest listFriends() { return request("GET", friendsPath); }
ApiRequest listPending() { return request("GET", QStringLiteral("/friends/pending")); }
ApiRequest listBlocked() { return request("GET", QStringLiteral("/friends/blocked")); }

ApiRequest removeFriend(const QString& userId)
{
    return request("DELETE", friendsPathWith(userId, QLatin1String("/remove")));
}

ApiRequest sendRequest(const QString& username)
{
    return request("POST", QStringLiteral("/friends/request"), QJsonObject{{QStringLiteral("username"), username}});
}

// Accepting and rejecting name the friendship, not the user as removeFriend does; the two ids are
// not interchangeable.
ApiRequest acceptRequest(const QString& friendshipId)
{
    return request("POST", friendsPathWith(friendshipId, QLatin1String("/accept")));
}

ApiRequest rejectRequest(const QString& friendshipId)
{
    return request("DELETE", friendsPathWith(friendshipId, QLatin1String("/reject")));
}

ApiRequest block(const QString& userId)
{
    return request("POST", blockPath, QJsonObject{{QStringLiteral("user_id"), userId}});
}

// Blocking names the user in the body, unblocking in the path.
ApiRequest unblock(const QString& userId) { return request("DELETE", blockPath + QLatin1Char('/') + pathSegment(userId)); }

ApiRequest searchUsers(const QString& query)
{
    return {"GET", QStringLiteral("/users/search"), {{QStringLiteral("q"), query}}, {}, std::nullopt};
}

} // namespace ostrim::friend_endpoints
