/*
 * Narrows GitHubApi's answers to what callers need: the connected flag alone, and the repository
 * list unchanged.
 */
#include "features/servers/github_repos.h"

#include "features/github/github_api.h"

namespace ostrim {

QCoro::Task<bool> fetchGitHubLinked(state::Container& container)
{
    co_return (co_await GitHubApi::status(container)).connected;
}

QCoro::Task<QList<QJsonObject>> fetchGitHubRepos(state::Container& container)
{
    co_return co_await GitHubApi::repos(container);
}

} // namespace ostrim
