/*
 * Keeps the last seen id-to-name lists of the servers and of the selected server's channels, and
 * compares each new list with the kept one to find what dropped out. A missing server clears the
 * selection if it was selected and leaves its screen if the router shows it; a missing channel
 * matters only while it is open. Changing the selection swaps the channel watch and starts its
 * list afresh. Navigation goes through _leaveForHome, which waits for the next turn of the event
 * loop.
 */
#include "features/channels/presentation/departure_watch.h"

#include <algorithm>
#include <utility>

#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "core/router/app_router.h"
#include "core/router/locations.h"
#include "features/channels/channel_cache.h"
#include "features/channels/channels_notifier.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

// Gives an empty path when the router lookup throws. An empty path fails the prefix test in
// _openChannel, so no channel then counts as open.
QString currentPath(state::Container& container)
{
    try {
        return appRouter(container).location().path;
    } catch (...) {
        return {};
    }
}

} // namespace

DepartureWatch::DepartureWatch(state::Container& container, QWidget* context)
    : QObject(context), _container(container), _context(context)
{
    _serversWatch = container.watch(serversProvider.ref(), [this] { _serversChanged(); });
    _selectionWatch = container.watch(selectedServerIdProvider.ref(), [this] { _selectionChanged(); });
    // The first pass only records a baseline: _servers starts empty, so nothing can be missing
    // from the new list.
    _serversChanged();
    _selectionChanged();
}

void DepartureWatch::_serversChanged()
{
    ServersNotifier& servers = _container.read(serversProvider.ref());
    const QList<Server>* list = servers.valueOrNull();
    // Returning before the exchange keeps the last loaded list, so a departure during a reload is
    // still noticed once a list is back.
    if (!list) {
        return;
    }
    QHash<QString, QString> next;
    for (const Server& server : *list) {
        next.insert(server.id, server.name);
    }
    // With {a, b} kept and {a} arriving, only b is reported. The loop runs over a local copy, so
    // later changes to _servers cannot disturb it.
    const QHash<QString, QString> previous = std::exchange(_servers, next);
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        if (!next.contains(it.key())) {
            _serverDeparted(it.key(), it.value(), !servers.leavingHere(it.key()));
        }
    }
}

void DepartureWatch::_serverDeparted(const QString& serverId, const QString& name, bool announce)
{
    auto& selection = _container.read(selectedServerIdProvider.ref());
    const bool selected = selection.value() == serverId;
    // Must be worked out before the selection is cleared: _selectionChanged empties _channels,
    // which _showsServer uses to tie the open channel to its server.
    const bool shown = _showsServer(serverId);
    if (!selected && !shown) {
        return;
    }
    if (selected) {
        // Its pane goes, and with it every holder that only that pane kept.
        selection.set(std::nullopt);
    }
    const QString message = announce ? QStringLiteral("\u201C%1\u201D is no longer available.").arg(name) : QString();
    if (shown) {
        _leaveForHome(message);
    } else if (_context && announce) {
        showToast(_context, message);
    }
}

bool DepartureWatch::_showsServer(const QString& serverId) const
{
    const QString path = currentPath(_container);
    if (path == pullRequestsLocation(serverId)) {
        return true;
    }
    const std::optional<QString> channel = _openChannel();
    if (!channel) {
        return false;
    }
    // The selected server's own list answers first; the channel cache covers an open channel that
    // belongs to another server.
    if (_channelsOf == serverId && _channels.contains(*channel)) {
        return true;
    }
    const Channel* known = _container.read(channelCacheProvider.ref()).value().find(*channel);
    return known && known->serverId == serverId;
}

std::optional<QString> DepartureWatch::_openChannel() const
{
    const QString path = currentPath(_container);
    const QString prefix = QStringLiteral("/channel/");
    if (!path.startsWith(prefix)) {
        return std::nullopt;
    }
    const QString id = QUrl::fromPercentEncoding(path.mid(prefix.size()).toUtf8());
    // Only a location built the one way counts, so a stray path never names a channel.
    return channelLocation(id) == path ? std::optional<QString>(id) : std::nullopt;
}

void DepartureWatch::_selectionChanged()
{
    const std::optional<QString> selected = _container.read(selectedServerIdProvider.ref()).value();
    if (selected == _channelsOf) {
        return;
    }
    _channelsOf = selected;
    // Dropping the old server's channels keeps a switch of servers from looking like the departure
    // of all its channels.
    _channels.clear();
    _channelsWatch = {};
    if (selected) {
        _channelsWatch = _container.watch(channelsProvider(*selected), [this] { _channelsChanged(); });
        _channelsChanged();
    }
}

void DepartureWatch::_channelsChanged()
{
    if (!_channelsOf) {
        return;
    }
    // A server that left the list shows no channels; its own departure says what happened.
    const QList<Server>* servers = _container.read(serversProvider.ref()).valueOrNull();
    const QString serverId = *_channelsOf;
    if (!servers || std::none_of(servers->cbegin(), servers->cend(), [&](const Server& s) { return s.id == serverId; })) {
        // Leaves _channels as it was, so _showsServer can still match the open channel to the
        // departed server.
        return;
    }
    const QList<ChannelCategory>* categories = _container.read(channelsProvider(*_channelsOf)).valueOrNull();
    if (!categories) {
        return;
    }
    // Categories are flattened, so a channel moved from one to another is still present and not
    // taken for gone.
    QHash<QString, QString> next;
    for (const ChannelCategory& category : *categories) {
        for (const Channel& channel : category.channels) {
            next.insert(channel.id, channel.name);
        }
    }
    const QHash<QString, QString> previous = std::exchange(_channels, next);
    const std::optional<QString> open = _openChannel();
    // The channel must have been in the kept list. A first load, or an open channel that was never
    // in this server's list, therefore navigates nowhere.
    if (open && previous.contains(*open) && !next.contains(*open)) {
        _leaveForHome(QStringLiteral("#%1 is no longer available.").arg(previous.value(*open)));
    }
}

// The timer is bound to this object, so the step is dropped if the watch is destroyed first.
void DepartureWatch::_leaveForHome(const QString& message)
{
    // An empty message goes home without a toast.
    // After the change that told of it has reached every watcher: the screen it came from
    // may still be on the stack.
    QTimer::singleShot(0, this, [this, message] {
        appRouter(_container).go(QStringLiteral("/home"));
        if (_context && !message.isEmpty()) {
            showToast(_context, message);
        }
    });
}

} // namespace ostrim
