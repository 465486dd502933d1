#pragma once

#include "core/state/container.h"
#include "shared/widgets/pressable.h"

namespace ostrim {

// The bell of the server rail: its badge counts the unread notifications and friend
// requests of the notification centre, and a click opens the list of notifications.
class NotificationBell : public detail::Pressable {
    Q_OBJECT
public:
    explicit NotificationBell(state::Container& container, QWidget* parent = nullptr);

    // Unread notifications plus unread friend requests; the badge shows while above 0.
    int badgeCount() const { return _count; }
    // "99+" from 100 on; empty while there is no badge.
    QString badgeText() const;

    QSize sizeHint() const override;

    // Opens the notifications dialog over the window (closed by its close button or a
    // click outside it).
    void _showNotificationsPanel();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    state::Container& _container;
    state::Watch _watch;
    int _count = 0;
};

} // namespace ostrim
