/*
 * Keeps channel records by id in two members, a list for the order and a hash for the lookup,
 * which must hold the same ids. merged and without leave their cache untouched and return a
 * changed copy; buildChannelCache ties the cache to the signed-in user and the server list.
 */
#include "features/channels/channel_cache.h"

#include <QSet>

#include "features/auth/signed_in_user.h"
#include "features/servers/servers_notifier.h"

namespace ostrim {

// The pointer leads into this cache's hash, so it must not outlive this value.
const Channel* ChannelCache::find(const QString& id) const
{
    auto it = _byId.constFind(id);
    return it == _byId.cend() ? nullptr : &*it;
}

ChannelCache ChannelCache::merged(const QList<Channel>& channels) const
{
    ChannelCache next = *this;
    for (const Channel& channel : channels) {
        // Tested before the insert, after which the id would be present anyway. Merging b, c into
        // a, b gives the order a, b, c.
        if (!next._byId.contains(channel.id)) {
            next._order.append(channel.id);
        }
        next._byId.insert(channel.id, channel);
    }
    return next;
}

ChannelCache ChannelCache::without(const std::function<bool(const Channel&)>& drop) const
{
    ChannelCache next;
    for (const QString& id : _order) {
        const Channel& channel = _byId.value(id);
        if (!drop(channel)) {
            next._order.append(id);
            next._byId.insert(id, channel);
        }
    }
    return next;
}

ChannelCache buildChannelCache(state::StateHolder<ChannelCache>& self)
{
    watchSignedInUserId(self);
    self.listen(serversProvider.ref(), [holder = &self](ServersNotifier& servers) {
        const QList<Server>* list = servers.valueOrNull();
        // Without a list nothing is known to have left, so the cache stays as it is.
        if (!list) {
            return;
        }
        QSet<QString> ids;
        for (const Server& s : *list) {
            ids.insert(s.id);
        }
        holder->update([&](const ChannelCache& cache) {
            // A channel without a server id is kept whatever the list holds.
            return cache.without([&](const Channel& c) { return c.serverId && !ids.contains(*c.serverId); });
        });
    });
    return {};
}

} // namespace ostrim
