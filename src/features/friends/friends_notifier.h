#pragma once

#include <memory>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/auth/refreshable_holder.h"
#include "features/friends/friend_records.h"

namespace ostrim {

// The signed-in user's social graph as three lists. Every command resolves when its work
// is done; a failed request reaches the caller and leaves every list as it was.

// The friends, loaded by GET "/friends".
class FriendsNotifier : public detail::RefreshableHolder<QList<FriendInfo>> {
public:
    // Ends the friendship with the other person's user id; the friend leaves the list.
    QCoro::Task<> removeFriend(QString userId);

protected:
    QCoro::Task<QList<FriendInfo>> fetch() override;
};

// The friend requests received and sent, loaded by GET "/friends/pending".
class PendingRequestsNotifier : public detail::RefreshableHolder<QList<PendingRequest>> {
public:
    // Asks a user, by user name, to be friends; the request list is then loaded again.
    QCoro::Task<> sendRequest(QString username);
    // The request leaves the list and the friends list loads again.
    QCoro::Task<> acceptRequest(QString friendshipId);
    // Declines a received request or withdraws a sent one; it leaves the list.
    QCoro::Task<> rejectRequest(QString friendshipId);

protected:
    QCoro::Task<QList<PendingRequest>> fetch() override;
};

// The users the signed-in user has blocked, loaded by GET "/friends/blocked".
class BlockedUsersNotifier : public detail::RefreshableHolder<QList<FriendInfo>> {
public:
    // Blocking also ends a friendship and requests, so the friends and request lists load
    // again; the blocked list is loaded again before the call completes.
    QCoro::Task<> block(QString userId);
    // The user leaves the blocked list; a former friendship does not come back.
    QCoro::Task<> unblock(QString userId);

protected:
    QCoro::Task<QList<FriendInfo>> fetch() override;
};

inline const state::Provider<FriendsNotifier> friendsProvider{[] { return std::make_unique<FriendsNotifier>(); }};
inline const state::Provider<PendingRequestsNotifier> pendingRequestsProvider{
    [] { return std::make_unique<PendingRequestsNotifier>(); }};
inline const state::Provider<BlockedUsersNotifier> blockedUsersProvider{
    [] { return std::make_unique<BlockedUsersNotifier>(); }};

} // namespace ostrim
