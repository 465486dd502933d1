#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "core/network/realtime_manager.h"
#include "core/state/container.h"

namespace ostrim {

// The "server:" topics a holder follows, kept in step with a list of server ids: one counted
// join and one listener per server. A server that leaves the list takes its own listener with
// it, so one that comes back is heard once, not twice, even while another feature keeps the
// topic joined.
class ServerTopicSet {
public:
    ServerTopicSet(std::shared_ptr<RealtimeManager> realtime, RealtimeManager::Listener listener);
    ~ServerTopicSet();
    ServerTopicSet(const ServerTopicSet&) = delete;
    ServerTopicSet& operator=(const ServerTopicSet&) = delete;

    // Joins the servers new to the list and leaves those no longer in it.
    void follow(const QStringList& serverIds);
    // Leaves every server.
    void clear();
    bool follows(const QString& serverId) const { return _followed.count(serverId) > 0; }

private:
    std::shared_ptr<RealtimeManager> _realtime;
    RealtimeManager::Listener _listener;
    std::map<QString, RealtimeManager::Unsubscribe> _followed; // server id to its listener's remover
};

// Follows for `holder`, until its next disposal, the topic of every server in the signed-in
// user's list (of `onlyServer` alone, when given) as the list changes: a server that joins the
// list is joined, one that leaves it (left, deleted, kicked) is left and heard no more, so a
// reconnect does not join it again. Nothing is joined while the list has no value; while it
// reloads, the previous value counts. The set tells what is followed now.
std::shared_ptr<const ServerTopicSet> followServerTopics(state::Holder& holder, RealtimeManager::Listener listener,
                                                         std::optional<QString> onlyServer = std::nullopt);

// What the user's server list says of one server, for a holder keyed by it.
enum class ServerListing {
    listed,   // the holder may follow the server and ask about it
    awaited,  // not before this account's list has arrived
    departed, // the user has left it: nothing more is asked
};

// The listing of `serverId`, watched by `holder` (it rebuilds when the answer changes).
// While the list is not known yet the server counts as listed, unless the holder last
// served another account (`leftOver`): then it waits for this account's list, so the next
// account never asks about the previous one's servers.
ServerListing watchServerListing(state::Holder& holder, const QString& serverId, bool leftOver);

} // namespace ostrim
