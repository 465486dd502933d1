#include "features/github/pull_actions.h"

#include <QJsonObject>

#include "core/network/api_access.h"
#include "core/network/api_client.h"
#include "features/github/github_providers.h"
#include "shared/models/json_read.h"

namespace ostrim {

PullActions::PullActions(state::Container& container, std::chrono::milliseconds modelTimeout)
    : _container(&container), _modelTimeout(modelTimeout)
{
}

QCoro::Task<QString> PullActions::summarize(SummaryRequest request)
{
    QJsonObject body{{QStringLiteral("owner"), request.owner},
                     {QStringLiteral("repo"), request.repo},
                     {QStringLiteral("number"), request.number},
                     {QStringLiteral("title"), request.title}};
    if (request.body) {
        body.insert(QStringLiteral("body"), *request.body);
    }
    if (request.channelId) {
        body.insert(QStringLiteral("channel_id"), *request.channelId);
    }
    ApiRequest call{"POST", QStringLiteral("/github/pr-summary"), {}, {}, body};
    const ApiResponse answer = co_await apiClientOf(_container)->send(std::move(call), _modelTimeout);
    if (answer.data.isNull()) {
        co_return QString();
    }
    co_return json::textOr(answerObject(answer), json::Key("summary"), QString());
}

QCoro::Task<> PullActions::submitReview(ReviewRequest request)
{
    const QString path = repoPath(request.owner, request.repo) + QStringLiteral("/pulls/")
                         + QString::number(request.number) + QStringLiteral("/reviews");
    QJsonObject body{{QStringLiteral("event"), request.event}};
    if (!request.body.isEmpty()) {
        body.insert(QStringLiteral("body"), request.body);
    }
    co_await apiClientOf(_container)->post(path, body);
}

} // namespace ostrim
