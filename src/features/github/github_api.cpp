#include "features/github/github_api.h"

#include <QUrl>
#include <QUrlQuery>

#include "core/network/api_access.h"
#include "core/network/api_client.h"
#include "core/network/api_path.h"
#include "features/github/pull_actions.h"
#include "shared/models/json_read.h"

namespace ostrim {

namespace {

// Where the token page lives. Kept apart so that a GitHub Enterprise build can point it elsewhere.
const QString kGitHubWebHost = QStringLiteral("https://github.com");

std::shared_ptr<ApiClient> api(state::Container& container) { return apiClientOf(&container); }

QJsonObject objectOrEmpty(const ApiResponse& answer) { return answer.data.toObject(); }

} // namespace

namespace GitHubApi {

QCoro::Task<Status> status(state::Container& container)
{
    const ApiResponse answer = co_await api(container)->get(QStringLiteral("/github/status"));
    const QJsonObject body = objectOrEmpty(answer);
    Status s;
    s.connected = body.value(QStringLiteral("connected")) == QJsonValue(true);
    s.oauthAvailable = body.value(QStringLiteral("oauth_available")) == QJsonValue(true);
    const QJsonValue username = body.value(QStringLiteral("github_username"));
    if (username.isString()) {
        s.username = username.toString();
    }
    co_return s;
}

QCoro::Task<std::optional<QString>> authUrl(state::Container& container)
{
    const ApiResponse answer = co_await api(container)->get(QStringLiteral("/github/auth-url"));
    const QJsonValue url = objectOrEmpty(answer).value(QStringLiteral("url"));
    if (!url.isString() || url.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return url.toString();
}

QCoro::Task<> connectToken(state::Container& container, QString token)
{
    const QJsonObject body{{QStringLiteral("token"), token}};
    co_await api(container)->post(QStringLiteral("/github/connect-token"), body);
}

QCoro::Task<> disconnect(state::Container& container) { co_await api(container)->del(QStringLiteral("/github/disconnect")); }

QCoro::Task<QJsonArray> webhooks(state::Container& container, QString serverId)
{
    const QString path = QStringLiteral("/github/webhooks/") + pathSegment(serverId);
    const ApiResponse answer = co_await api(container)->get(path);
    co_return json::listOrEmpty(objectOrEmpty(answer), json::Key("webhooks"));
}

QCoro::Task<std::optional<QString>> resync(state::Container& container, QString bindingId)
{
    const QString path = QStringLiteral("/github/webhooks/") + pathSegment(bindingId) + QStringLiteral("/resync");
    const ApiResponse answer = co_await api(container)->post(path);
    const QJsonValue status = objectOrEmpty(answer).value(QStringLiteral("status"));
    if (!status.isString()) {
        co_return std::nullopt;
    }
    co_return status.toString();
}

QCoro::Task<std::optional<qint64>> propose(state::Container& container, QString serverId, QString path,
                                           QString instruction)
{
    ApiRequest call{"POST",
                    QStringLiteral("/github/propose"),
                    {},
                    {},
                    QJsonObject{{QStringLiteral("server_id"), serverId},
                                {QStringLiteral("path"), path},
                                {QStringLiteral("instruction"), instruction}}};
    const ApiResponse answer = co_await api(container)->send(std::move(call), modelReceiveTimeout);
    const QJsonValue pr = objectOrEmpty(answer).value(QStringLiteral("pull_request"));
    const QJsonValue number = pr.toObject().value(QStringLiteral("number"));
    if (!number.isDouble()) {
        co_return std::nullopt;
    }
    // A fraction is cut off; a number outside the range names no pull request.
    const double n = number.toDouble();
    if (!(n >= -9.0e15 && n <= 9.0e15)) {
        co_return std::nullopt;
    }
    co_return qint64(n);
}

} // namespace GitHubApi

QString githubTokenPageUrl()
{
    QUrl url(kGitHubWebHost);
    url.setPath(QStringLiteral("/settings/tokens/new"));
    url.setQuery(QStringLiteral("scopes=repo&description=Ostrim"));
    return url.toString();
}

} // namespace ostrim
