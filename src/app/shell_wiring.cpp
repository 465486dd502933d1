/*
 * Fills the shell's shared table of view factories and the server menu's webhooks entry with
 * callables, so the code that calls them needs only their signatures and not the feature widgets
 * behind them. Widgets are built when a factory is called, not here.
 */
#include "app/shell_wiring.h"

#include "features/bots/presentation/webhooks_dialog.h"
#include "features/channels/presentation/channel_list_panel.h"
#include "features/shell/presentation/dm_list_panel.h"
#include "features/notifications/presentation/notification_toast_overlay.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "features/servers/presentation/server_menu.h"
#include "features/shell/shell_views.h"

namespace ostrim {

void installShellViews()
{
    ShellViews& views = shellViews();
    views.serverRail = [](state::Container& c, std::optional<QString> id,
                          std::function<void(std::optional<QString>)> onSelect) -> QWidget* {
        // No parent is passed here, nor for the two panes below, so the caller has to place the
        // widget or delete it.
        return new ServerListSidebar(c, std::move(id), std::move(onSelect));
    };
    views.channelPane = [](state::Container& c, const QString& serverId) -> QWidget* {
        return new ChannelListPanel(c, serverId);
    };
    views.dmListPane = [](state::Container& c) -> QWidget* { return new DmListPanel(c); };
    views.toastOverlay = [](state::Container& c, QWidget* body) -> QWidget* { return new NotificationToastOverlay(c, body); };
    // The server menu stands below the bots, whose webhooks it opens.
    serverMenuDialogs().webhooks = showWebhooksDialog;
}

} // namespace ostrim
