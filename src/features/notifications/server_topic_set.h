#pragma once

#include <map>
#include <memory>

#include <QString>
#include <QStringList>

#include "core/network/realtime_manager.h"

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
    QStringList serverIds() const;

private:
    std::shared_ptr<RealtimeManager> _realtime;
    RealtimeManager::Listener _listener;
    std::map<QString, RealtimeManager::Unsubscribe> _followed; // server id to its listener's remover
};

} // namespace ostrim
