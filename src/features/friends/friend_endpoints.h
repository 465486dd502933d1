#pragma once

#include <QString>

#include "core/network/api_failure.h"

// What the friends feature asks of the backend: the friends, the pending requests, the
// blocked users and the user search. Read by this feature's holders only; views call their
// commands.
namespace ostrim::friend_endpoints {

ApiRequest listFriends();
ApiRequest listPending();
ApiRequest listBlocked();
ApiRequest removeFriend(const QString& userId);
ApiRequest sendRequest(const QString& username);
ApiRequest acceptRequest(const QString& friendshipId);
ApiRequest rejectRequest(const QString& friendshipId);
ApiRequest block(const QString& userId);
ApiRequest unblock(const QString& userId);
ApiRequest searchUsers(const QString& query);

} // namespace ostrim::friend_endpoints
