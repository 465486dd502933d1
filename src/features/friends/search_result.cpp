#include "features/friends/search_result.h"

#include "core/network/api_client.h"
#include "features/friends/answer_records.h"
#include "shared/models/json_read.h"

namespace ostrim {

namespace {
const QString searchPath = QStringLiteral("/users/search");
} // namespace

SearchResult SearchResult::fromJson(const QJsonObject& json)
{
    using json::Key;
    SearchResult r;
    r.id = json::textOr(json, Key("id"), {});
    r.username = json::textOr(json, Key("username"), {});
    r.displayName = json::optionalText(json, Key("display_name"));
    r.avatarUrl = json::optionalText(json, Key("avatar_url"));
    r.friendshipStatus = json::textOr(json, Key("friendship_status"), QStringLiteral("none"));
    return r;
}

QCoro::Task<QList<SearchResult>> searchUsers(std::shared_ptr<ApiClient> api, QString query)
{
    const QVariantMap parameters{{QStringLiteral("q"), query}};
    const ApiResponse answer = co_await api->get(searchPath, parameters);
    co_return detail::answerRecords<SearchResult>(answer, "users");
}

} // namespace ostrim
