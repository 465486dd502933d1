#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QStringList>

#include "core/state/state_holder.h"
#include "shared/models/channel.h"

namespace ostrim {

// Channel id to channel record, in the order the ids were first put in. A value: every
// change makes a new cache, so readers never see one change under them.
class ChannelCache {
public:
    const Channel* find(const QString& id) const;
    bool contains(const QString& id) const { return _byId.contains(id); }
    const QStringList& ids() const { return _order; }
    int size() const { return int(_order.size()); }

    // These channels put in: an id already present keeps its place and takes the new
    // record, a new id is appended.
    ChannelCache merged(const QList<Channel>& channels) const;
    // Without the channels `drop` picks.
    ChannelCache without(const std::function<bool(const Channel&)>& drop) const;

    bool operator==(const ChannelCache&) const = default;

private:
    QStringList _order;
    QHash<QString, Channel> _byId;
};

ChannelCache buildChannelCache(state::StateHolder<ChannelCache>& self);

// Every channel record the channel pane has drawn, for views that know a channel only by
// its id. Entries stay after a channel is deleted; the channels of a server that leaves the
// list go, and a change of the signed-in user empties it.
inline const state::StateProvider<ChannelCache> channelCacheProvider{buildChannelCache};

} // namespace ostrim
