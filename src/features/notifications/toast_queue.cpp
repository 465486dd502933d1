/*
 * Changes the visible toasts by editing a copy of the list and passing it to set.
 */
#include "features/notifications/toast_queue.h"

#include "features/auth/signed_in_user.h"

namespace ostrim {

void ToastQueueNotifier::build()
{
    StateHolder::build();
    watchSignedInUserId(*this);
}

void ToastQueueNotifier::push(const AppNotification& notification)
{
    // With a, b, c, d shown, pushing e leaves a, b, c, e.
    QList<AppNotification> next = value().mid(0, 3);
    next.append(notification);
    set(std::move(next));
}

void ToastQueueNotifier::dismiss(const QString& id)
{
    QList<AppNotification> next = value();
    next.removeIf([&id](const AppNotification& n) { return n.id == id; });
    set(std::move(next));
}

} // namespace ostrim
