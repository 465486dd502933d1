/*
 * Keeps topic subscriptions in line with a list of server ids. follow joins and subscribes to what
 * is new, then drops what is gone; clear and the destructor run the same path with an empty list.
 */
#include "features/notifications/server_topic_set.h"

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
    for (const QString& id : serverIds) {
        // Also covers an id listed twice, which is joined once.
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
        // The id and remover are taken out before erase destroys the entry; the listener is then
        // removed before its topic is left.
        const QString id = it->first;
        const RealtimeManager::Unsubscribe remove = std::move(it->second);
        it = _followed.erase(it);
        remove();
        _realtime->leaveTopic(topicOf(id));
    }
}

void ServerTopicSet::clear() { follow({}); }

QStringList ServerTopicSet::serverIds() const
{
    QStringList ids;
    for (const auto& [id, remove] : _followed) {
        ids << id;
    }
    return ids;
}

} // namespace ostrim
