#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/friends/friends_notifier.h"
#include "shared/widgets/icon_menu.h"

namespace ostrim {

// An entry of the menus on a user, its glyph in the secondary text colour unless `color`
// gives both glyph and label another.
IconMenu::Entry userMenuEntry(const char* glyph, const char* label, const char* value,
                              detail::ColorSlot color = nullptr);

// What the user menu and the profile card both offer: "copy_id", then on another user's
// (not `self`) a divider and "block" or "unblock".
QList<IconMenu::Entry> userIdAndBlockEntries(bool self, bool blocked);

// Carries out one of those entries for the user `userId`, called `name` in the texts, and
// says how it went in a toast over `context`. Blocking asks first. `blocked` is the list the
// menu was opened on: once it is gone (the session changed meanwhile) nothing is changed.
// Other values are left alone; returns whether the value was one of these.
QCoro::Task<bool> runUserIdOrBlockAction(QString value, QPointer<QWidget> context,
                                         QPointer<BlockedUsersNotifier> blocked, QString userId, QString name);

// Opens the direct conversation with `userId` (made when there is none) and goes there
// through the router of `context`, closing first the dialog that holds `context` when
// `closeDialog`; a toast says so when it cannot.
QCoro::Task<> openDmWith(QPointer<QWidget> context, state::Container& container, QString userId,
                         bool closeDialog = false);

} // namespace ostrim
