#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/widgets/icon_menu.h"

class QTimer;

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
// the chosen action has been carried out (for "View profile", once the card has closed).
// The moderation entries show only for another user and only when `onChangeRole` is given;
// they are called as they are, the caller confirms and reports.
QCoro::Task<> showUserContextMenu(QWidget* context, state::Container& ref, QPoint position, UserMenuTarget target);

// The menu's entries, for the user's own menu (`self`) or another's, blocked or not. Their
// values are "profile", "dm", "copy_id", "block", "unblock", "role", "kick" and "ban".
QList<IconMenu::Entry> userMenuEntries(const UserMenuTarget& target, bool self, bool blocked);

// Makes `child` (something that stands for a user: an author's avatar or name) open the user
// menu on a right click or a long press anywhere over it, with no server and no moderation.
class UserContextMenuTarget : public QWidget {
    Q_OBJECT
public:
    UserContextMenuTarget(state::Container& container, QString userId, QString displayName,
                          std::optional<QString> username, std::optional<QString> avatarUrl, QWidget* child,
                          QWidget* parent = nullptr, int longPressMs = 500);

    QWidget* child() const { return _child; }

Q_SIGNALS:
    // The menu was asked for at this global position.
    void menuRequested(QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    void open(QPoint globalPos);

    state::Container& _container;
    UserMenuTarget _target;
    QPointer<QWidget> _child;
    QTimer* _longPress;
    QPoint _pressGlobal;
};

} // namespace ostrim
