#pragma once

#include <chrono>
#include <map>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/state/container.h"
#include "features/notifications/app_notification.h"

namespace ostrim {

class RouterLink;

namespace detail {
class ToastItem;
}

struct ToastTiming {
    // How long a toast stays before it closes itself.
    std::chrono::milliseconds lifetime{4000};
    // The slide and fade, in and out (none under reduced motion).
    int animationMs = 280;
};

// Draws its child (the shell's body) and, over its top-right corner, the toasts of the
// notification queue, oldest at the top; the toasts stay above any dialog open over the body. A toast keeps its timer and animation while others
// come and go; a click on one dismisses it and goes to what it is about.
class NotificationToastOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdge = 16;
    static constexpr int kGap = 8;

    NotificationToastOverlay(state::Container& container, QWidget* child, QWidget* parent = nullptr,
                             ToastTiming timing = {});
    ~NotificationToastOverlay() override;

    QWidget* child() const { return _child; }
    // The toasts on screen, in queue order.
    QList<detail::ToastItem*> items() const;

    // Dismisses the toast at once and navigates by its type.
    void _handleTap(const AppNotification& notification);
    // Where a tap on the notification leads; none for a type without a place or a missing id.
    static std::optional<QString> _tapLocation(const AppNotification& notification);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _sync();
    void _place();
    // Where the toasts are drawn: the window's top layer once this is in a window, so that
    // they stay above the backdrop of an open dialog; this itself until then.
    QWidget* _layer();
    // Moves a toast onto the layer, in this view's theme.
    void _adopt(detail::ToastItem* item);
    // Follows the moves of the views around this one, which move its corner on the layer.
    void _watchAncestors();

    state::Container& _container;
    QWidget* _child;
    RouterLink* _link;
    ToastTiming _timing;
    state::Watch _watch;
    std::map<QString, QPointer<detail::ToastItem>> _items; // by notification id
    QStringList _order;
    QList<QPointer<QWidget>> _ancestors;
};

} // namespace ostrim
