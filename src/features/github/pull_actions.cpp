/*
 * Sends the summary and review requests through the container's API client and reduces the answer
 * to what the caller needs, while a failed request reaches the caller as an exception from the
 * co_await.
 */
#include "features/github/pull_actions.h"

#include <QJsonObject>

#include "core/network/api_access.h"
#include "core/network/api_client.h"
#include "features/github/github_endpoints.h"
#include "features/github/github_providers.h"
#include "shared/models/json_read.h"

namespace ostrim {

PullActions::PullActions(state::Container& container, std::chrono::milliseconds modelTimeout)
    : _container(&container), _modelTimeout(modelTimeout)
{
}

QCoro::Task<QString> PullActions::summarize(SummaryRequest request)
{
    const ApiResponse answer = co_await apiClientOf(_container)->send(github_endpoints::summarize(request), _modelTimeout);
    // An answer without data counts as one without a summary, so it is settled before
    // answerObject() asks for an object.
    if (answer.data.isNull()) {
        co_return QString();
    }
    co_return json::textOr(answerObject(answer), json::Key("summary"), QString());
}

QCoro::Task<> PullActions::submitReview(ReviewRequest request)
{
    co_await apiClientOf(_container)->send(github_endpoints::submitReview(request));
}

} // namespace ostrim
