#pragma once

#include <memory>
#include <optional>

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/fetch_sequence.h"
#include "features/auth/signed_in_user.h"
#include "shared/models/server.h"

namespace ostrim {

// The signed-in user's servers in the backend's order, with servers created or joined here
// appended. Loaded at first read, emptied and loaded again when the user changes, and
// loaded again (keeping the list on screen) whenever the realtime connection comes back,
// so a failed load recovers and servers left while offline go away (at once while a view
// shows the list, as the rail always does; else when one next does). It follows the topic
// of every listed server: the backend closes a server's topic when the user's right to it
// ends (a kick, a ban, a leave elsewhere, the server deleted), and the server leaves the
// list at once.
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
    // A leave or a delete of this server asked for here is under way: the server may leave
    // the list (its topic closed) before the answer comes.
    bool leavingHere(const QString& serverId) const { return _leavingHere.contains(serverId); }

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
    void _followListedTopics();
    void _dropClosed(const QString& serverId);

    state::FetchSequence _fetches;
    QSet<QString> _leavingHere;
};

inline const state::Provider<ServersNotifier> serversProvider{[] { return std::make_unique<ServersNotifier>(); }};

} // namespace ostrim
