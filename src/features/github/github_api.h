#pragma once

#include <optional>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

namespace ostrim {

// The REST calls of the account link, the bindings panel and the change proposal. Each
// reads the REST client at the moment of the call; failures reach the caller.
namespace GitHubApi {

struct Status {
    bool connected = false;
    bool oauthAvailable = false;
    std::optional<QString> username;
};

// GET "/github/status"; a missing body counts as an empty object, and the two flags count
// only when they are the boolean true.
QCoro::Task<Status> status(state::Container& container);
// GET "/github/auth-url": the sign-in address, or nothing when the answer has none.
QCoro::Task<std::optional<QString>> authUrl(state::Container& container);
// POST "/github/connect-token". The token travels only in the body, which no failure text
// or log line repeats.
QCoro::Task<> connectToken(state::Container& container, QString token);
// DELETE "/github/disconnect".
QCoro::Task<> disconnect(state::Container& container);
// GET "/github/repos": the linked account's repositories as the backend lists them (each
// with "full_name"); an answer without a list gives none.
QCoro::Task<QList<QJsonObject>> repos(state::Container& container);

// GET "/github/webhooks/<server>": the binding objects in answer order ("webhooks" absent
// or null: none).
QCoro::Task<QJsonArray> webhooks(state::Container& container, QString serverId);
// POST "/github/webhooks/<binding>/resync": the answer's "status", when it is a text.
QCoro::Task<std::optional<QString>> resync(state::Container& container, QString bindingId);

// POST "/github/propose": the number of the opened pull request, when the answer names one.
QCoro::Task<std::optional<qint64>> propose(state::Container& container, QString serverId, QString path,
                                           QString instruction);

} // namespace GitHubApi

// GitHub's page for a new personal access token with the "repo" scope.
QString githubTokenPageUrl();

} // namespace ostrim
