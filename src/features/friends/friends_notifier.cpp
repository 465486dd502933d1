/*
 * Sends the friend, request and block calls through the shared API client and keeps the three held
 * lists in step with the outcome. Each fetch turns one answer into records; the commands pass
 * `command` a request and, apart from sendRequest, a follow-up that edits or reloads what the
 * change touched. Entries are dropped locally where an id is enough to find them, and other
 * notifiers are reached by invalidating their providers.
 */
#include "features/friends/friends_notifier.h"

#include <QJsonObject>

#include "features/friends/answer_records.h"
#include "features/friends/friend_endpoints.h"

namespace ostrim {

QCoro::Task<QList<FriendInfo>> FriendsNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(friend_endpoints::listFriends());
    co_return detail::answerRecords<FriendInfo>(answer, "friends");
}

QCoro::Task<> FriendsNotifier::removeFriend(QString userId)
{
    // The follow-up keeps its own copy of the id, while the predicate inside only borrows that
    // copy, so it must not outlive the drop call.
    co_await command(friend_endpoints::removeFriend(userId),
                     [this, userId] { drop([&](const FriendInfo& f) { return f.userId == userId; }); });
}

QCoro::Task<QList<PendingRequest>> PendingRequestsNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(friend_endpoints::listPending());
    co_return detail::answerRecords<PendingRequest>(answer, "requests");
}

QCoro::Task<> PendingRequestsNotifier::sendRequest(QString username)
{
    co_await command(friend_endpoints::sendRequest(username));
}

QCoro::Task<> PendingRequestsNotifier::acceptRequest(QString friendshipId)
{
    co_await command(friend_endpoints::acceptRequest(friendshipId),
                     [this, friendshipId] {
                         drop([&](const PendingRequest& r) { return r.friendshipId == friendshipId; });
                         // A PendingRequest has no presence or "since" date, so no full FriendInfo
                         // can be built from it; the friends list is loaded again instead.
                         container().invalidate(friendsProvider.ref());
                     });
}

QCoro::Task<> PendingRequestsNotifier::rejectRequest(QString friendshipId)
{
    co_await command(friend_endpoints::rejectRequest(friendshipId),
                     [this, friendshipId] { drop([&](const PendingRequest& r) { return r.friendshipId == friendshipId; }); });
}

QCoro::Task<QList<FriendInfo>> BlockedUsersNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(friend_endpoints::listBlocked());
    co_return detail::answerRecords<FriendInfo>(answer, "blocked");
}

QCoro::Task<> BlockedUsersNotifier::block(QString userId)
{
    co_await command(friend_endpoints::block(userId),
                     [this] {
                         container().invalidate(friendsProvider.ref());
                         container().invalidate(pendingRequestsProvider.ref());
                         // Returning the refresh task, rather than discarding it, lets `command`
                         // wait for it.
                         return refresh();
                     });
}

QCoro::Task<> BlockedUsersNotifier::unblock(QString userId)
{
    co_await command(friend_endpoints::unblock(userId),
                     [this, userId] { drop([&](const FriendInfo& f) { return f.userId == userId; }); });
}

} // namespace ostrim
