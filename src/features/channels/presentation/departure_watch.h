#pragma once

#include <optional>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/state/container.h"

class QWidget;

namespace ostrim {

// Takes the user off a server or a channel that is gone. A server that leaves the list
// (deleted, a kick or a ban, left in another window, its topic closed) while it is selected
// or shown is deselected: the direct-message list takes the pane, a screen of the server
// makes way for "/home", and an info toast names the server. An open channel that leaves
// its server's list makes way for "/home" with a toast naming it. Leaving or deleting a
// server from this window is the user's own step: it goes home without a toast.
class DepartureWatch : public QObject {
public:
    // Toasts are raised from `context`, which the watch must not outlive.
    DepartureWatch(state::Container& container, QWidget* context);

private:
    void _serversChanged();
    void _selectionChanged();
    void _channelsChanged();
    void _serverDeparted(const QString& serverId, const QString& name, bool announce);
    // The channel the router shows, none on any other screen.
    std::optional<QString> _openChannel() const;
    bool _showsServer(const QString& serverId) const;
    void _leaveForHome(const QString& message);

    state::Container& _container;
    QPointer<QWidget> _context;
    state::Watch _serversWatch;
    state::Watch _selectionWatch;
    state::Watch _channelsWatch;
    // Id to name of the last server list seen, and of the selected server's channels.
    QHash<QString, QString> _servers;
    std::optional<QString> _channelsOf;
    QHash<QString, QString> _channels;
};

} // namespace ostrim
