#pragma once

#include <optional>

#include <QJsonArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/github/github_api.h"

namespace ostrim {

using GitHubLinkStatus = GitHubApi::Status;

// The commands of the "GitHub" dialog and of a server's repository bindings panel. It
// holds nothing of its own: each command asks the backend once and gives the answer, read,
// to the view that called it, which keeps what it shows. Failures reach the caller.
class GitHubLinkNotifier : public state::Holder {
public:
    // Whether the signed-in user's GitHub account is linked, as whom, and whether the
    // browser sign-in is offered.
    QCoro::Task<GitHubLinkStatus> status();
    // The browser sign-in's address, or nothing when the backend gives none.
    QCoro::Task<std::optional<QString>> signInAddress();
    // Links the account by a personal access token, sent once and kept nowhere.
    QCoro::Task<> connectToken(QString token);
    QCoro::Task<> disconnect();

    // The server's bindings in answer order.
    QCoro::Task<QJsonArray> bindings(QString serverId);
    // Asks the backend to sync one binding again; its answer's "status", when it is a text.
    QCoro::Task<std::optional<QString>> resync(QString bindingId);
};

inline const state::Provider<GitHubLinkNotifier> gitHubLinkProvider{[] { return std::make_unique<GitHubLinkNotifier>(); }};

} // namespace ostrim
