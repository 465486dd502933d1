/*
 * Runs the user search: the request goes out through the container's API client, and each hit
 * under "users" becomes a record by way of SearchResult::fromJson.
 */
#include "features/friends/search_result.h"

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/friends/answer_records.h"
#include "features/friends/friend_endpoints.h"
#include "shared/models/json_read.h"

namespace ostrim {

SearchResult SearchResult::fromJson(const QJsonObject& json)
{
    using json::Key;
    SearchResult r;
    r.id = json::textOr(json, Key("id"), {});
    r.username = json::textOr(json, Key("username"), {});
    r.displayName = json::optionalText(json, Key("display_name"));
    r.avatarUrl = json::optionalText(json, Key("avatar_url"));
    // Same default as the member initialiser, so a record read without a status equals one built
    // by hand.
    r.friendshipStatus = json::textOr(json, Key("friendship_status"), QStringLiteral("none"));
    return r;
}

// The query is taken by value so that the coroutine frame owns it; the container is touched only
// before the await.
QCoro::Task<QList<SearchResult>> searchUsers(state::Container& container, QString query)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(friend_endpoints::searchUsers(query));
    co_return detail::answerRecords<SearchResult>(answer, "users");
}

} // namespace ostrim
