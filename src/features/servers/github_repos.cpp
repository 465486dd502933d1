#include "features/servers/github_repos.h"

#include <QJsonArray>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"

namespace ostrim {

namespace {
const QString statusPath = QStringLiteral("/github/status");
const QString reposPath = QStringLiteral("/github/repos");
} // namespace

QCoro::Task<bool> fetchGitHubLinked(state::Container& container)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->get(statusPath);
    co_return answer.data.isObject() && answer.object().value(QStringLiteral("connected")) == QJsonValue(true);
}

QCoro::Task<QList<QJsonObject>> fetchGitHubRepos(state::Container& container)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->get(reposPath);
    QList<QJsonObject> repos;
    for (const QJsonValue& repo : answer.object().value(QStringLiteral("repos")).toArray()) {
        repos.append(repo.toObject());
    }
    co_return repos;
}

} // namespace ostrim
