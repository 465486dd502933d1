#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "shared/models/channel.h"
#include "shared/models/server.h"

namespace ostrim {

// The title bar's crumbs for where the user is: the selected server's name (once the list
// is loaded), then the place: "#" and the channel's name for a channel of that server
// (once its channels are loaded), "Direct messages", "Friends", "Settings" or "Pull
// requests". Nothing for a path the router could not give. `servers` and `categories` are
// null while not loaded.
QStringList breadcrumbFor(const std::optional<QString>& path, const std::optional<QString>& selectedServerId,
                          const QList<Server>* servers, const QList<ChannelCategory>* categories);

} // namespace ostrim
