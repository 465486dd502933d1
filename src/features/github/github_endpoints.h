#pragma once

#include <QString>

#include "core/network/api_failure.h"
#include "features/github/pull_actions.h"

// What the GitHub feature asks of the backend: the linked account, a server's repository
// bindings, the pull requests and their files, the AI change proposal, the summary and the
// review of a pull request. Read by this feature's holders and commands only.
namespace ostrim::github_endpoints {

ApiRequest status();
ApiRequest authUrl();
ApiRequest connectToken(const QString& token);
ApiRequest disconnect();
ApiRequest repos();
ApiRequest webhooks(const QString& serverId);
ApiRequest resync(const QString& bindingId);
ApiRequest propose(const QString& serverId, const QString& path, const QString& instruction);
ApiRequest pulls(const QString& owner, const QString& repo);
ApiRequest pullFiles(const QString& owner, const QString& repo, qint64 number);
ApiRequest summarize(const SummaryRequest& request);
ApiRequest submitReview(const ReviewRequest& request);

} // namespace ostrim::github_endpoints
