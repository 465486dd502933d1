/*
 * Stores a callable behind channelSearchOpener() that forwards its context, container and channel
 * id unchanged to showChannelSearchDialog.
 */
#include "app/channel_search_wiring.h"

#include "app/app_shortcuts.h"
#include "features/messages/presentation/channel_screen.h"

namespace ostrim {

void installChannelSearch()
{
    channelSearchOpener() = [](QWidget* context, state::Container& container, const QString& channelId) {
        showChannelSearchDialog(context, container, channelId);
    };
}

} // namespace ostrim
