#pragma once

#include <memory>
#include <optional>

#include <QJsonValue>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/fetch_sequence.h"
#include "features/auth/signed_in_user.h"
#include "shared/models/server.h"

namespace ostrim {

// The signed-in user's servers in the backend's order, with servers created or joined here
// appended. Loaded at first read, emptied and loaded again when the user changes, and
// loaded again (keeping the list on screen) whenever the realtime connection comes back,
// so a failed load recovers and servers left while offline go away.
class ServersNotifier : public SignedInAsyncHolder<QList<Server>> {
public:
    // `name` is already trimmed; `repository` is "owner/name". Absent values are left out
    // of the request. Completes after the repository binding was tried, which never fails
    // the creation.
    QCoro::Task<> createServer(QString name, std::optional<QString> repository = std::nullopt,
                               std::optional<QString> templateKey = std::nullopt);
    QCoro::Task<> joinServer(QString inviteCode);
    QCoro::Task<> leaveServer(QString serverId);
    // `name` is already trimmed. On success the list loads again.
    QCoro::Task<> renameServer(QString serverId, QString name);
    // Only the owner may; on success the list loads again.
    QCoro::Task<> deleteServer(QString serverId);

    // The channel of a channel-list answer that receives a bound repository's events: the
    // first named "github-feed", "github", "commits" or "general" (in that priority, letter
    // case ignored), else the first channel; none without channels.
    static std::optional<QString> _feedChannelId(const QJsonValue& channelList);

protected:
    QCoro::Task<QList<Server>> buildSignedIn() override;

private:
    QCoro::Task<QList<Server>> _fetch();
    QCoro::Task<> _reload();
    QCoro::Task<std::optional<QString>> _bindGitHubRepo(QString serverId, QString repository);
    // Publishes `next` as the result of a command: every fetch started before is stale.
    void _publishCommand(QList<Server> next);
    void _append(const Server& server);
    QList<Server> _currentList() const;

    state::FetchSequence _fetches;
};

inline const state::Provider<ServersNotifier> serversProvider{[] { return std::make_unique<ServersNotifier>(); }};

} // namespace ostrim
