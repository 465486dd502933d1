#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "core/state/state_holder.h"
#include "features/notifications/app_notification.h"

namespace ostrim {

// The notification toasts on screen, oldest first, never more than four: a new one joins the
// three oldest, so a burst keeps the first cards readable instead of flashing through all.
// Emptied when the signed-in user changes: a toast raised for one account is never shown to
// the next.
class ToastQueueNotifier : public state::StateHolder<QList<AppNotification>> {
public:
    void push(const AppNotification& notification);
    void dismiss(const QString& id);

protected:
    void build() override;
};

inline const state::Provider<ToastQueueNotifier> toastQueueProvider{[] { return std::make_unique<ToastQueueNotifier>(); }};

} // namespace ostrim
