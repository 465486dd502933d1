#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/shortcuts/app_intents.h"
#include "core/state/container.h"

class QWidget;

namespace ostrim {

class GlobalShortcuts;

// Opens the message search dialog of one channel (a direct message included) over the
// navigator `context`. Unset until the search dialog is wired in; Ctrl+F then does nothing.
using ChannelSearchOpener = std::function<void(QWidget* context, state::Container& container, const QString& channelId)>;
ChannelSearchOpener& channelSearchOpener();

// The global keys of the window around `child`, bound to what each intent does here: the
// palette, settings, the panes, the channel search, the shortcut sheet, voice, and moving
// between channels and servers.
GlobalShortcuts* makeAppShortcuts(state::Container& container, QWidget* child, QWidget* parent = nullptr);
void performAppIntent(state::Container& container, const AppIntent& intent);

// The channel id in a location path of the form "/channel/<id>" or "/dm/<id>", decoded.
std::optional<QString> openChannelIdOf(const QString& path);

} // namespace ostrim
