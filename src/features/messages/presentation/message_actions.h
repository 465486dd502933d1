#pragma once

#include <optional>

#include <QPoint>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/models/message.h"

class QWidget;

namespace ostrim {

// Awaits a message command; a failure becomes an error toast (friendlyApiError with
// `fallback`) while `context` still exists, and is not passed on.
void runMessageAction(QWidget* context, QCoro::Task<> action, QString fallback);

// The menu of a message: "Copy text" for every message and, for the signed-in user's own,
// "Edit message" and "Delete message" (a message that has not reached the server yet offers
// no edit, and deleting it only takes it off the list). Opens at `position` (global), else at
// the top-left corner of `context`.
// Opened from the keyboard (`withRowActions`), where no hover bar can be reached, the menu
// also offers what that bar does for a message that has been sent: "Add reaction" and
// "Reply", first.
void showMessageContextMenu(QWidget* context, state::Container& container, const Message& message,
                            const QString& channelId, std::optional<QPoint> position, bool withRowActions = false);

// The emoji picker for a reaction on a message: the emoji picked is toggled on it.
void showAddReactionPicker(QWidget* context, state::Container& container, const QString& channelId,
                           const QString& messageId);

} // namespace ostrim
