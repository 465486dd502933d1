#include "app/channel_search_wiring.h"

#include "core/shortcuts/global_shortcuts.h"

namespace ostrim {

void installChannelSearch()
{
    // INTEGRATION: once the message search dialog has landed, include its header above and
    // replace this line with:
    //   channelSearchOpener() = [](QWidget* context, state::Container& container, const QString& channelId) { showChannelSearchDialog(context, container, channelId); };
    channelSearchOpener() = nullptr;
}

} // namespace ostrim
