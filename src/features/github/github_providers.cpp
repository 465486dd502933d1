#include "features/github/github_providers.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>

#include "core/network/answer_list.h"
#include "core/network/api_client_provider.h"
#include "features/github/github_api.h"
#include "features/github/github_endpoints.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "shared/models/json_read.h"

namespace ostrim {

namespace {

// Every item of the answer's list must be an object; an absent or null list is empty.
template <class Record, class Read>
QList<Record> readList(const QJsonObject& answer, const char* key, Read read)
{
    return json::recordList<Record>(answer, json::Key(key), read);
}

} // namespace

namespace {

// Nothing, answered on a later turn as a load would be.
template <class T>
QCoro::Task<T> nothingLater()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return T{};
}

} // namespace

QJsonObject answerObject(const ApiResponse& answer)
{
    if (!answer.data.isObject()) {
        json::throwTypeError(json::Key("answer"), "an object", answer.data);
    }
    return answer.data.toObject();
}

QCoro::Task<std::optional<RepoBinding>> RepoBindingNotifier::buildAsync()
{
    // Signed out, a screen still on its way out asks nothing: no account would answer.
    if (!watchSignedInUserId(*this)) {
        co_return co_await nothingLater<std::optional<RepoBinding>>();
    }
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(github_endpoints::webhooks(arg()));
    const QJsonObject body = answerObject(answer);
    std::optional<RepoBinding> found;
    // Every item is checked, also after the first binding: a malformed answer is an error.
    for (const QJsonObject& item : readList<QJsonObject>(body, "webhooks", [](const QJsonObject& o) { return o; })) {
        std::optional<RepoBinding> binding = RepoBinding::tryParse(item);
        if (binding && !found) {
            found = std::move(binding);
        }
    }
    co_return found;
}

QCoro::Task<QList<PullRequest>> PullRequestsNotifier::buildAsync()
{
    if (!watchSignedInUserId(*this)) {
        co_return co_await nothingLater<QList<PullRequest>>();
    }
    const PullsRequest key = PullsRequest::fromKey(arg());
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(github_endpoints::pulls(key.owner, key.repo));
    co_return uniqueById(readList<PullRequest>(answerObject(answer), "pulls", PullRequest::fromJson));
}

QCoro::Task<QList<PullRequestFile>> PullRequestFilesNotifier::buildAsync()
{
    if (!watchSignedInUserId(*this)) {
        co_return co_await nothingLater<QList<PullRequestFile>>();
    }
    const PullFilesRequest key = PullFilesRequest::fromKey(arg());
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(github_endpoints::pullFiles(key.owner, key.repo, key.number));
    co_return readList<PullRequestFile>(answerObject(answer), "files", PullRequestFile::fromJson);
}

QCoro::Task<std::optional<qint64>> proposeChange(state::Container& container, QString serverId, QString path,
                                                 QString instruction)
{
    QPointer<state::Container> alive(&container);
    const std::optional<qint64> number = co_await GitHubApi::propose(container, serverId, path, instruction);
    if (!alive) {
        co_return number;
    }
    if (number) {
        alive->read(pullRequestToShowProvider(serverId)).set(*number);
    }
    // Going to the review screen while it is on show changes nothing: what it shows is
    // loaded afresh.
    if (alive->exists(repoBindingProvider(serverId))) {
        const auto* binding = alive->read(repoBindingProvider(serverId)).valueOrNull();
        if (binding && *binding) {
            alive->invalidate(pullRequestsProvider({(*binding)->owner, (*binding)->repo}));
        }
        alive->invalidate(repoBindingProvider(serverId));
    }
    co_return number;
}

} // namespace ostrim
