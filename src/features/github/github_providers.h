#pragma once

#include <optional>

#include <QList>

#include "core/state/async_holder.h"
#include "core/state/state_holder.h"
#include "features/auth/signed_in_user.h"
#include "features/github/pull_request_data.h"

namespace ostrim {

// The repository bound to a server, or nothing when none is. Keyed by server id.
class RepoBindingNotifier : public state::AsyncHolder<std::optional<RepoBinding>> {
protected:
    QCoro::Task<std::optional<RepoBinding>> buildAsync() override;
};

// The open pull requests of one repository, in the order received.
class PullRequestsNotifier : public state::AsyncHolder<QList<PullRequest>> {
protected:
    QCoro::Task<QList<PullRequest>> buildAsync() override;
};

// The changed files of one pull request, in order.
class PullRequestFilesNotifier : public state::AsyncHolder<QList<PullRequestFile>> {
protected:
    QCoro::Task<QList<PullRequestFile>> buildAsync() override;
};

// Released when no view watches them; reloaded by invalidation. Each rebuilds for the
// next signed-in account, and asks nothing while no one is signed in.
inline const state::Family<RepoBindingNotifier> repoBindingProvider{
    [](const QString&) { return std::make_unique<RepoBindingNotifier>(); }, state::Lifetime::AutoDispose};

namespace detail {
inline const state::Family<PullRequestsNotifier> pullRequestsFamily{
    [](const QString&) { return std::make_unique<PullRequestsNotifier>(); }, state::Lifetime::AutoDispose};
inline const state::Family<PullRequestFilesNotifier> pullRequestFilesFamily{
    [](const QString&) { return std::make_unique<PullRequestFilesNotifier>(); }, state::Lifetime::AutoDispose};
} // namespace detail

inline state::ProviderRef<PullRequestsNotifier> pullRequestsProvider(const PullsRequest& request)
{
    return detail::pullRequestsFamily(request.key());
}

inline state::ProviderRef<PullRequestFilesNotifier> pullRequestFilesProvider(const PullFilesRequest& request)
{
    return detail::pullRequestFilesFamily(request.key());
}

struct ApiResponse;
// The answer's body as an object; any other body is a malformed answer (TypeError).
QJsonObject answerObject(const ApiResponse& answer);

// Per server id: the pull request its review screen is to show next (one just opened by
// the AI change proposal), taken by the screen when it shows the list; none again for the
// next account.
inline const state::StateFamily<std::optional<qint64>> pullRequestToShowProvider{
    emptyForSignedInUser<std::optional<qint64>>};

// Asks the backend to open a pull request on the server's repository that makes the change,
// and gives its number when the answer names one. Once it is open, the server's review
// screen is to show it and the binding and its pull requests are loaded afresh, so a screen
// on show already lists it. Failures reach the caller.
QCoro::Task<std::optional<qint64>> proposeChange(state::Container& container, QString serverId, QString path,
                                                 QString instruction);

} // namespace ostrim
