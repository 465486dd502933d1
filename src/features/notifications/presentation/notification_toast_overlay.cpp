/*
 * Keeps one toast widget per queued notification and stacks them down from the view's top-right
 * corner. A change in the queue runs _sync, which drops and creates items, records their order and
 * calls _place; the items report back through signals whose handlers dismiss an id in the queue,
 * so the queue decides what is shown. Because the toasts may be children of the window's layer
 * instead of this view, its own events and a filter on its ancestors adopt and place them again
 * when the view is moved, shown or reparented.
 */
#include "features/notifications/presentation/notification_toast_overlay.h"

#include <QEvent>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "core/router/dialog_host.h"
#include "core/router/locations.h"
#include "core/router/router_lookup.h"
#include "core/theme/app_theme.h"
#include "core/theme/tokens.h"
#include "features/notifications/presentation/toast_item.h"
#include "features/notifications/toast_queue.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim {

NotificationToastOverlay::NotificationToastOverlay(state::Container& container, QWidget* child, QWidget* parent,
                                                   ToastTiming timing)
    : QWidget(parent), _container(container), _child(child), _link(new RouterLink(this)), _timing(timing)
{
    setObjectName(QStringLiteral("notificationToastOverlay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    _watch = container.watch(toastQueueProvider.ref(), [this] { _sync(); });
    // The direct call picks up whatever was queued before this view existed.
    _sync();
}

NotificationToastOverlay::~NotificationToastOverlay()
{
    for (const QPointer<QWidget>& w : std::as_const(_ancestors)) {
        if (w) {
            w->removeEventFilter(this);
        }
    }
    // The toasts on the window's layer are not this view's children.
    for (auto& [id, item] : _items) {
        if (item && item->parentWidget() != this) {
            delete item.data();
        }
    }
}

QWidget* NotificationToastOverlay::_layer() { return window() != this ? rootOverlay(this) : this; }

void NotificationToastOverlay::_adopt(detail::ToastItem* item)
{
    QWidget* layer = _layer();
    // Checked first because setParent hides the widget even when the parent stays the same.
    if (item->parentWidget() != layer) {
        item->setParent(layer);
    }
    if (layer != this) {
        // The layer hangs off the window, outside the themed views.
        const HalvoColors& colors = HalvoColorsContext::colors(this);
        const HalvoColors* mine = AppTheme::attachedTo(item);
        if (!mine || !(*mine == colors)) {
            AppTheme::attach(item, colors);
        }
    }
    // Shows the toast again after a reparenting, and makes toasts on the window's layer follow
    // this view's visibility, which they do not inherit as non-children.
    item->setVisible(isVisible());
}

void NotificationToastOverlay::_watchAncestors()
{
    for (const QPointer<QWidget>& w : std::as_const(_ancestors)) {
        if (w) {
            w->removeEventFilter(this);
        }
    }
    _ancestors.clear();
    // Stops below the window: the corner is measured against a layer inside that window, so the
    // views in between are the ones that can shift it. The old filters went first because a
    // reparenting may have changed the chain.
    for (QWidget* w = parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        w->installEventFilter(this);
        _ancestors << w;
    }
}

bool NotificationToastOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Moving an ancestor leaves this view's position in its own parent as it was, so no Move event
    // arrives here; the filter is what notices it.
    if (event->type() == QEvent::Move || event->type() == QEvent::ParentChange) {
        if (event->type() == QEvent::ParentChange) {
            _watchAncestors();
        }
        _place();
    }
    return QWidget::eventFilter(watched, event);
}

bool NotificationToastOverlay::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        _watchAncestors();
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    // Lets _adopt compare the colours again and pass a changed theme on to the toasts.
    case QEvent::PaletteChange:
    case QEvent::Move:
        for (auto& [id, item] : _items) {
            if (item) {
                _adopt(item);
            }
        }
        _place();
        break;
    default:
        break;
    }
    return handled;
}

QList<detail::ToastItem*> NotificationToastOverlay::items() const
{
    QList<detail::ToastItem*> list;
    // Walks _order because the map is sorted by id, not by queue position. A toast destroyed
    // elsewhere leaves a null QPointer and is skipped.
    for (const QString& id : _order) {
        if (auto it = _items.find(id); it != _items.end() && it->second) {
            list << it->second.data();
        }
    }
    return list;
}

std::optional<QString> NotificationToastOverlay::_tapLocation(const AppNotification& notification)
{
    const QString& type = notification.type;
    if (type == QLatin1String("friend_request") || type == QLatin1String("friend_accepted")) {
        return QStringLiteral("/home");
    }
    const bool dm = type == QLatin1String("new_dm_message");
    const QJsonValue channel = notification.payload.value(QLatin1String("channel_id"));
    // A missing channel_id is caught here too: value() then yields an undefined value, which is
    // not a string.
    if ((!dm && type != QLatin1String("mention")) || !channel.isString()) {
        return std::nullopt;
    }
    // An id that cannot stand as one path segment leads nowhere.
    return dm ? dmLocation(channel.toString()) : channelLocation(channel.toString());
}

void NotificationToastOverlay::_handleTap(const AppNotification& notification)
{
    // Worked out before the dismissal, so that navigating afterwards no longer needs the
    // notification.
    const std::optional<QString> location = _tapLocation(notification);
    _container.read(toastQueueProvider.ref()).dismiss(notification.id);
    if (location) {
        _link->go(*location);
    }
}

void NotificationToastOverlay::_sync()
{
    const QList<AppNotification>& queue = _container.read(toastQueueProvider.ref()).value();
    QStringList order;
    for (const AppNotification& n : queue) {
        // A repeated id keeps its first place: ids a, b, a give the order a, b, and the loop
        // further down makes one item for a.
        if (!order.contains(n.id)) {
            order << n.id;
        }
    }
    // A dismissed or replaced toast goes at once, without its exit; it may be the very
    // toast whose click is being handled, so it is deleted once that is over.
    for (auto it = _items.begin(); it != _items.end();) {
        if (order.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second) {
            it->second->hide();
            it->second->deleteLater();
        }
        it = _items.erase(it);
    }
    const int animationMs = Motion::reducedMotion() ? 0 : _timing.animationMs;
    for (const AppNotification& n : queue) {
        if (_items.count(n.id)) {
            continue;
        }
        auto* item = new detail::ToastItem(n, _timing.lifetime, animationMs, this);
        const QString id = n.id;
        connect(item, &detail::ToastItem::left, this, [this, id] { _container.read(toastQueueProvider.ref()).dismiss(id); });
        // Capturing the raw pointer holds because the item is also the sender: the connection ends
        // when it is destroyed.
        connect(item, &detail::ToastItem::tapped, this, [this, item] { _handleTap(item->notification()); });
        connect(item, &detail::ToastItem::progressChanged, this, &NotificationToastOverlay::_place);
        _items.emplace(id, item);
        _adopt(item);
        // It takes no focus as it comes: heard, as it is seen.
        announce(item, n.title.isEmpty() ? n.body : n.title + QStringLiteral(": ") + n.body);
    }
    // Set before _place, which reads it through items().
    _order = order;
    _place();
}

void NotificationToastOverlay::_place()
{
    // This view's top-right corner, where the layer draws.
    QWidget* layer = _layer();
    const QPoint corner = layer == this ? QPoint(width(), 0) : layer->mapFromGlobal(mapToGlobal(QPoint(width(), 0)));
    int y = corner.y() + kEdge;
    for (detail::ToastItem* item : items()) {
        // With the corner at (900, 50) on the layer, a resting toast 320 wide goes to x = 900 - 16
        // - 320 = 564 and y = 66; if it is 56 high, the next starts at 66 + 56 + 8 = 130.
        const int x = corner.x() - kEdge - item->width() + int(std::lround(item->slideOffset()));
        item->move(x, y);
        // Repeated on each pass, so the toasts also rise above siblings added to the layer since
        // the last one.
        item->raise();
        y += item->height() + kGap;
    }
}

void NotificationToastOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _place();
}

} // namespace ostrim
