#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QWidget;

namespace ostrim {

// Whom the user menu is for, and the moderation actions its caller offers.
struct UserMenuTarget {
    QString userId;
    QString displayName;
    std::optional<QString> username;
    std::optional<QString> avatarUrl;
    std::optional<QString> serverId; // handed on to the profile card
    std::function<void()> onChangeRole;
    std::function<void()> onKick;
    std::function<void()> onBan;
};

// Opens the menu of actions on a user at `position` (global coordinates) and completes once
// the chosen action has been carried out.
QCoro::Task<> showUserContextMenu(QWidget* context, state::Container& ref, QPoint position, UserMenuTarget target);

} // namespace ostrim
