#include "features/github/github_link_notifier.h"

namespace ostrim {

// The calls read the REST client when they start; nothing of this holder is touched after
// an answer, so one that comes after the holder went is handed to its caller only.
QCoro::Task<GitHubLinkStatus> GitHubLinkNotifier::status() { return GitHubApi::status(container()); }

QCoro::Task<std::optional<QString>> GitHubLinkNotifier::signInAddress() { return GitHubApi::authUrl(container()); }

QCoro::Task<> GitHubLinkNotifier::connectToken(QString token)
{
    return GitHubApi::connectToken(container(), std::move(token));
}

QCoro::Task<> GitHubLinkNotifier::disconnect() { return GitHubApi::disconnect(container()); }

QCoro::Task<QJsonArray> GitHubLinkNotifier::bindings(QString serverId)
{
    return GitHubApi::webhooks(container(), std::move(serverId));
}

QCoro::Task<std::optional<QString>> GitHubLinkNotifier::resync(QString bindingId)
{
    return GitHubApi::resync(container(), std::move(bindingId));
}

} // namespace ostrim
