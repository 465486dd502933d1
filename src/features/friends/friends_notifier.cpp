#include "features/friends/friends_notifier.h"

#include <QJsonObject>

#include "core/network/api_path.h"
#include "features/friends/answer_records.h"

namespace ostrim {

namespace {

const QString friendsPath = QStringLiteral("/friends");
const QString pendingPath = QStringLiteral("/friends/pending");
const QString blockedPath = QStringLiteral("/friends/blocked");
const QString requestPath = QStringLiteral("/friends/request");
const QString blockPath = QStringLiteral("/friends/block");

// "/friends/" + the id as one segment + the action ("/accept"), or "/friends/block/" + id.
QString friendsPathWith(const QString& id, const char* action = "")
{
    return friendsPath + QLatin1Char('/') + pathSegment(id) + QLatin1String(action);
}

} // namespace

QCoro::Task<QList<FriendInfo>> FriendsNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->get(friendsPath);
    co_return detail::answerRecords<FriendInfo>(answer, "friends");
}

QCoro::Task<> FriendsNotifier::removeFriend(QString userId)
{
    const QString path = friendsPathWith(userId, "/remove");
    co_await command([path](ApiClient& api) { return api.del(path); },
                     [this, userId] { drop([&](const FriendInfo& f) { return f.userId == userId; }); });
}

QCoro::Task<QList<PendingRequest>> PendingRequestsNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->get(pendingPath);
    co_return detail::answerRecords<PendingRequest>(answer, "requests");
}

QCoro::Task<> PendingRequestsNotifier::sendRequest(QString username)
{
    const QJsonObject body{{QStringLiteral("username"), username}};
    co_await command([body](ApiClient& api) { return api.post(requestPath, body); }, [this] { return refresh(); });
}

QCoro::Task<> PendingRequestsNotifier::acceptRequest(QString friendshipId)
{
    const QString path = friendsPathWith(friendshipId, "/accept");
    co_await command([path](ApiClient& api) { return api.post(path); },
                     [this, friendshipId] {
                         drop([&](const PendingRequest& r) { return r.friendshipId == friendshipId; });
                         container().invalidate(friendsProvider.ref());
                     });
}

QCoro::Task<> PendingRequestsNotifier::rejectRequest(QString friendshipId)
{
    const QString path = friendsPathWith(friendshipId, "/reject");
    co_await command([path](ApiClient& api) { return api.del(path); },
                     [this, friendshipId] { drop([&](const PendingRequest& r) { return r.friendshipId == friendshipId; }); });
}

QCoro::Task<QList<FriendInfo>> BlockedUsersNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->get(blockedPath);
    co_return detail::answerRecords<FriendInfo>(answer, "blocked");
}

QCoro::Task<> BlockedUsersNotifier::block(QString userId)
{
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    co_await command([body](ApiClient& api) { return api.post(blockPath, body); },
                     [this] {
                         container().invalidate(friendsProvider.ref());
                         container().invalidate(pendingRequestsProvider.ref());
                         return refresh();
                     });
}

QCoro::Task<> BlockedUsersNotifier::unblock(QString userId)
{
    const QString path = blockPath + QLatin1Char('/') + pathSegment(userId);
    co_await command([path](ApiClient& api) { return api.del(path); },
                     [this, userId] { drop([&](const FriendInfo& f) { return f.userId == userId; }); });
}

} // namespace ostrim
