#include "features/servers/github_repos.h"

#include <QJsonArray>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/servers/server_endpoints.h"

namespace ostrim {

QCoro::Task<bool> fetchGitHubLinked(state::Container& container)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(server_endpoints::gitHubStatus());
    co_return answer.data.isObject() && answer.object().value(QStringLiteral("connected")) == QJsonValue(true);
}

QCoro::Task<QList<QJsonObject>> fetchGitHubRepos(state::Container& container)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(server_endpoints::gitHubRepos());
    QList<QJsonObject> repos;
    for (const QJsonValue& repo : answer.object().value(QStringLiteral("repos")).toArray()) {
        repos.append(repo.toObject());
    }
    co_return repos;
}

} // namespace ostrim
