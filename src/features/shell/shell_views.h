#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

// The views of other features that the shell places; the application sets them at start-up.
struct ShellViews {
    std::function<QWidget*(state::Container&, std::optional<QString> selectedServerId,
                           std::function<void(std::optional<QString>)> onSelect)> serverRail;   // ServerListSidebar
    std::function<QWidget*(state::Container&, const QString& serverId)> channelPane;              // ChannelListPanel
    std::function<QWidget*(state::Container&)> dmListPane;                                        // DmListPanel
    std::function<QWidget*(state::Container&, QWidget* body)> toastOverlay;                       // NotificationToastOverlay around the shell body
};
ShellViews& shellViews();

} // namespace ostrim
