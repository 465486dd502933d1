/*
 * Keeps realtime topic joins in step with the user's server list. ServerTopicSet compares each new
 * list of ids with what it follows; followServerTopics feeds it from serversProvider for a holder,
 * and watchServerListing reduces the same list to one server's state.
 */
#include "features/servers/server_topics.h"

#include <algorithm>
#include <utility>

#include <QList>

#include "core/network/realtime_providers.h"
#include "features/servers/servers_notifier.h"

namespace ostrim {

namespace {
QString topicOf(const QString& serverId) { return QStringLiteral("server:") + serverId; }
} // namespace

ServerTopicSet::ServerTopicSet(std::shared_ptr<RealtimeManager> realtime, RealtimeManager::Listener listener)
    : _realtime(std::move(realtime)), _listener(std::move(listener))
{
}

ServerTopicSet::~ServerTopicSet() { clear(); }

void ServerTopicSet::follow(const QStringList& serverIds)
{
    // New servers are joined before departed ones are left. Following a and b, a call with b and c
    // joins c, leaves a and does not touch b. An id repeated in the list is found in the map the
    // second time and skipped.
    for (const QString& id : serverIds) {
        if (_followed.count(id)) {
            continue;
        }
        _realtime->joinTopic(topicOf(id));
        _followed.emplace(id, _realtime->subscribe(topicOf(id), _listener));
    }
    for (auto it = _followed.begin(); it != _followed.end();) {
        if (serverIds.contains(it->first)) {
            ++it;
            continue;
        }
        // The id and the remover are taken out first because erase destroys the entry that holds
        // them. The listener goes before the topic is left.
        const QString id = it->first;
        const RealtimeManager::Unsubscribe remove = std::move(it->second);
        it = _followed.erase(it);
        remove();
        _realtime->leaveTopic(topicOf(id));
    }
}

// An empty list makes every followed server a departed one. A second call finds an empty map and
// does nothing.
void ServerTopicSet::clear() { follow({}); }

std::shared_ptr<const ServerTopicSet> followServerTopics(state::Holder& holder, RealtimeManager::Listener listener,
                                                         std::optional<QString> onlyServer)
{
    auto topics = std::make_shared<ServerTopicSet>(holder.read(realtimeManagerProvider.ref()).value(), std::move(listener));
    // Registered before anything is joined, so a failure below still undoes what was done.
    holder.onDispose([topics] { topics->clear(); });
    holder.listen(serversProvider.ref(), [topics, onlyServer](ServersNotifier& servers) {
        const QList<Server>* list = servers.valueOrNull();
        if (!list) {
            return;
        }
        QStringList ids;
        for (const Server& server : *list) {
            if (!onlyServer || server.id == *onlyServer) {
                ids << server.id;
            }
        }
        // If onlyServer is not in the list, ids is empty and its topic is left.
        topics->follow(ids);
    }, true);
    return topics;
}

ServerListing watchServerListing(state::Holder& holder, const QString& serverId, bool leftOver)
{
    return holder.watchSelect(serversProvider.ref(), [serverId, leftOver](ServersNotifier& servers) {
        const QList<Server>* list = servers.valueOrNull();
        if (!list) {
            return leftOver ? ServerListing::awaited : ServerListing::listed;
        }
        const bool listed = std::any_of(list->cbegin(), list->cend(), [&](const Server& s) { return s.id == serverId; });
        return listed ? ServerListing::listed : ServerListing::departed;
    });
}

} // namespace ostrim
