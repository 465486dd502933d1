/*
 * Sends the GitHub feature's REST calls and picks out of each JSON answer what the callers need. A
 * call takes its request from github_endpoints, awaits it on the API client and reads the body
 * leniently, so a missing flag, text or number gives false or no value. Nothing is caught here: an
 * exception from send() passes through the coroutine to whoever awaits it. No state is kept
 * between calls.
 */
#include "features/github/github_api.h"

#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

#include "core/network/api_access.h"
#include "core/network/api_client.h"
#include "features/github/github_endpoints.h"
#include "features/github/pull_actions.h"
#include "shared/models/json_read.h"

namespace ostrim {

namespace {

// Where the token page lives. Kept apart so that a GitHub Enterprise build can point it elsewhere.
const QString kGitHubWebHost = QStringLiteral("https://github.com");

std::shared_ptr<ApiClient> api(state::Container& container) { return apiClientOf(&container); }

// Anything but a JSON object becomes an empty one, so the lookups that follow find undefined
// values and take their defaults.
QJsonObject objectOrEmpty(const ApiResponse& answer) { return answer.data.toObject(); }

} // namespace

namespace GitHubApi {

QCoro::Task<Status> status(state::Container& container)
{
    const ApiResponse answer = co_await api(container)->send(github_endpoints::status());
    const QJsonObject body = objectOrEmpty(answer);
    Status s;
    s.connected = body.value(QStringLiteral("connected")) == QJsonValue(true);
    s.oauthAvailable = body.value(QStringLiteral("oauth_available")) == QJsonValue(true);
    const QJsonValue username = body.value(QStringLiteral("github_username"));
    // A null or absent name leaves the optional empty, while an empty text would still count as a
    // name.
    if (username.isString()) {
        s.username = username.toString();
    }
    co_return s;
}

QCoro::Task<std::optional<QString>> authUrl(state::Container& container)
{
    const ApiResponse answer = co_await api(container)->send(github_endpoints::authUrl());
    const QJsonValue url = objectOrEmpty(answer).value(QStringLiteral("url"));
    // An empty address is treated like a missing one, so a caller that gets a value has some text
    // to open.
    if (!url.isString() || url.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return url.toString();
}

// The token is taken by value so that the coroutine owns it across the await, whatever happens to
// the caller's string.
QCoro::Task<> connectToken(state::Container& container, QString token)
{
    co_await api(container)->send(github_endpoints::connectToken(token));
}

QCoro::Task<> disconnect(state::Container& container) { co_await api(container)->send(github_endpoints::disconnect()); }

QCoro::Task<QList<QJsonObject>> repos(state::Container& container)
{
    const ApiResponse answer = co_await api(container)->send(github_endpoints::repos());
    QList<QJsonObject> list;
    for (const QJsonValue& repo : objectOrEmpty(answer).value(QStringLiteral("repos")).toArray()) {
        // An item that is not an object is kept as an empty object, so the list stays as long as
        // the answer's.
        list.append(repo.toObject());
    }
    co_return list;
}

QCoro::Task<QJsonArray> webhooks(state::Container& container, QString serverId)
{
    const ApiResponse answer = co_await api(container)->send(github_endpoints::webhooks(serverId));
    co_return json::listOrEmpty(objectOrEmpty(answer), json::Key("webhooks"));
}

QCoro::Task<std::optional<QString>> resync(state::Container& container, QString bindingId)
{
    const ApiResponse answer = co_await api(container)->send(github_endpoints::resync(bindingId));
    const QJsonValue status = objectOrEmpty(answer).value(QStringLiteral("status"));
    if (!status.isString()) {
        co_return std::nullopt;
    }
    co_return status.toString();
}

QCoro::Task<std::optional<qint64>> propose(state::Container& container, QString serverId, QString path,
                                           QString instruction)
{
    // This call alone passes its own receive timeout; the others use the client's default.
    const ApiResponse answer =
        co_await api(container)->send(github_endpoints::propose(serverId, path, instruction), modelReceiveTimeout);
    const QJsonValue pr = objectOrEmpty(answer).value(QStringLiteral("pull_request"));
    const QJsonValue number = pr.toObject().value(QStringLiteral("number"));
    if (!number.isDouble()) {
        co_return std::nullopt;
    }
    // A fraction is cut off; a number outside the range names no pull request.
    const double n = number.toDouble();
    // The check precedes the cast because converting a double beyond qint64's range is undefined.
    // Within these bounds, just under 2^53, every whole number is exact; 42.9 passes and becomes
    // 42. The negated form also rejects NaN.
    if (!(n >= -9.0e15 && n <= 9.0e15)) {
        co_return std::nullopt;
    }
    co_return qint64(n);
}

} // namespace GitHubApi

QString githubTokenPageUrl()
{
    // Path and query are set apart from the host, so changing the host constant is enough to move
    // the page.
    QUrl url(kGitHubWebHost);
    url.setPath(QStringLiteral("/settings/tokens/new"));
    url.setQuery(QStringLiteral("scopes=repo&description=Ostrim"));
    return url.toString();
}

} // namespace ostrim
