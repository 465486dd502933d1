#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/models/server.h"
#include "shared/widgets/icon_menu.h"

namespace ostrim {

// The server menu's entries; the last one deletes the server for its owner and leaves it
// for everyone else. Values: "invite", "pulls", "roles", "ai", "webhooks", "status",
// "settings" and "leave".
QList<IconMenu::Entry> serverMenuEntries(bool owner);

// The dialogs of the features that stand on this one which the menu opens: the server's
// webhooks (bots). The application sets them at start-up; an entry left unset does nothing.
struct ServerMenuDialogs {
    std::function<QCoro::Task<>(QWidget* context, state::Container&, QString serverId)> webhooks;
};
ServerMenuDialogs& serverMenuDialogs();

// Whether the signed-in user owns the server (nobody does while no one is signed in).
bool ownsServer(state::Container& container, const Server& server);

// Opens the menu of the server under `header`, below it, and runs the chosen entry once the
// menu has closed. Nothing happens while the server is not in the list.
QCoro::Task<> showServerMenu(QWidget* header, state::Container& container, QString serverId);

// The dialogs the menu opens. Each completes when its dialog has closed (the request of a
// rename, leave or delete included).
QCoro::Task<> showInviteDialog(QWidget* context, QString inviteCode);
QCoro::Task<> showServerSettingsDialog(QWidget* context, state::Container& container, Server server);
QCoro::Task<> showLeaveOrDeleteDialog(QWidget* context, state::Container& container, Server server);

} // namespace ostrim
