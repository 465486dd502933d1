/*
 * Fills the whole widget with a ChannelScreen that is given the conversation's id as its channel
 * id.
 */
#include "features/messages/presentation/dm_screen.h"

#include <QVBoxLayout>

#include "features/messages/presentation/channel_screen.h"

namespace ostrim {

DmScreen::DmScreen(state::Container& container, QString dmChannelId, QWidget* parent)
    : QWidget(parent), _dmChannelId(std::move(dmChannelId))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Takes the member, as the parameter has been moved from.
    _screen = new ChannelScreen(container, _dmChannelId, this);
    column->addWidget(_screen);
}

} // namespace ostrim
