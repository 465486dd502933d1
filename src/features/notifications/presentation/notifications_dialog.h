#pragma once

#include <QList>
#include <QWidget>

#include "core/state/container.h"
#include "features/notifications/app_notification.h"

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace ostrim::detail {

class KitButton;
class TextLabel;

// One entry of the notification list: the type's icon, the title and the whole body;
// tinted with a dot while unread.
class NotificationTile : public QWidget {
    Q_OBJECT
public:
    explicit NotificationTile(const AppNotification& notification, QWidget* parent = nullptr);
    const AppNotification& notification() const { return _notification; }
    bool showsDot() const { return !_notification.read; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppNotification _notification;
};

// The bell's panel: the recent notifications, newest first, with "Mark all read"; redrawn
// on every change of the notification centre while it is open. Opening it marks nothing.
class NotificationsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 400;
    static constexpr int kMaxHeight = 480;

    explicit NotificationsDialog(state::Container& container, QWidget* parent = nullptr);

    QList<NotificationTile*> tiles() const { return _tiles; }
    bool showsEmpty() const;
    KitButton* markAllReadButton() const { return _markAll; }
    QWidget* closeButton() const { return _close; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _refresh();

    state::Container& _container;
    state::Watch _watch;
    QWidget* _header;
    KitButton* _markAll;
    QWidget* _close;
    QStackedLayout* _body;
    QWidget* _empty;
    QScrollArea* _scroll;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    QList<NotificationTile*> _tiles;
};

} // namespace ostrim::detail
