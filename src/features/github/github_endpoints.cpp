/*
 * Builds the backend requests of the GitHub feature as values; sending them is left to the
 * callers. A function combines method, path and, where needed, a JSON body, all but summarize()
 * through request(). Ids, owners and repository names placed in a path go through pathSegment(),
 * so each stays a single segment.
 */
#include "features/github/github_endpoints.h"

#include <QJsonObject>

#include "core/network/api_path.h"

namespace ostrim::github_endpoints {

namespace {

// Leaving out the body means the request has none, which differs from passing an empty JSON
// object.
ApiRequest request(const char* method, QString path, std::optional<QJsonValue> body = std::nullopt)
{
    return {method, std::move(path), {}, {}, std::move(body)};
}

// "/github/repos/<owner>/<repo>", each part one encoded segment.
QString repoPath(const QString& owner, const QString& repo)
{
    return QStringLiteral("/github/repos/") + pathSegment(owner) + QLatin1Char('/') + pathSegment(repo);
}

// Owner "a", repository "b" and number 7 give "/github/repos/a/b/pulls/7", to which pullFiles()
// and submitReview() add their endings.
QString pullPath(const QString& owner, const QString& repo, qint64 number)
{
    return repoPath(owner, repo) + QStringLiteral("/pulls/") + QString::number(number);
}

} // namespace

ApiRequest status() { return request("GET", QStringLiteral("/github/status")); }

ApiRequest authUrl() { return request("GET", QStringLiteral("/github/auth-url")); }

ApiRequest connectToken(const QString& token)
{
    return request("POST", QStringLiteral("/github/connect-token"), QJsonObject{{QStringLiteral("token"), token}});
}

ApiRequest disconnect() { return request("DELETE", QStringLiteral("/github/disconnect")); }

ApiRequest repos() { return request("GET", QStringLiteral("/github/repos")); }

// The segment after "webhooks/" is a server id here but a binding id in resync(); both are plain
// strings, so the compiler won't catch a swap.
ApiRequest webhooks(const QString& serverId) { return request("GET", QStringLiteral("/github/webhooks/") + pathSegment(serverId)); }

ApiRequest resync(const QString& bindingId)
{
    return request("POST", QStringLiteral("/github/webhooks/") + pathSegment(bindingId) + QStringLiteral("/resync"));
}

// The file path travels in the body, so it keeps its slashes and needs no encoding.
ApiRequest propose(const QString& serverId, const QString& path, const QString& instruction)
{
    return request("POST", QStringLiteral("/github/propose"),
                   QJsonObject{{QStringLiteral("server_id"), serverId},
                               {QStringLiteral("path"), path},
                               {QStringLiteral("instruction"), instruction}});
}

ApiRequest pulls(const QString& owner, const QString& repo)
{
    return request("GET", repoPath(owner, repo) + QStringLiteral("/pulls"));
}

ApiRequest pullFiles(const QString& owner, const QString& repo, qint64 number)
{
    return request("GET", pullPath(owner, repo, number) + QStringLiteral("/files"));
}

ApiRequest summarize(const SummaryRequest& request)
{
    QJsonObject body{{QStringLiteral("owner"), request.owner},
                     {QStringLiteral("repo"), request.repo},
                     {QStringLiteral("number"), request.number},
                     {QStringLiteral("title"), request.title}};
    // Presence decides, not content: an empty but present text is still sent, while an absent one
    // leaves out the key instead of sending null.
    if (request.body) {
        body.insert(QStringLiteral("body"), *request.body);
    }
    if (request.channelId) {
        body.insert(QStringLiteral("channel_id"), *request.channelId);
    }
    // The parameter named request hides the helper of that name, so the result is put together
    // directly.
    return {"POST", QStringLiteral("/github/pr-summary"), {}, {}, body};
}

ApiRequest submitReview(const ReviewRequest& review)
{
    QJsonObject body{{QStringLiteral("event"), review.event}};
    // Unlike in summarize(), emptiness decides here: a review without text sends only its event.
    if (!review.body.isEmpty()) {
        body.insert(QStringLiteral("body"), review.body);
    }
    return request("POST", pullPath(review.owner, review.repo, review.number) + QStringLiteral("/reviews"), body);
}

} // namespace ostrim::github_endpoints
