/*
 * Finds the root overlay for a context widget and parents a new toast there, which times and
 * deletes itself, so no pointer to it is kept here.
 */
#include "shared/widgets/toast.h"

#include "core/router/dialog_host.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/toast_host.h"

namespace ostrim {

QString toString(ToastKind kind)
{
    switch (kind) {
    case ToastKind::info:
        return QStringLiteral("ToastKind.info");
    case ToastKind::success:
        return QStringLiteral("ToastKind.success");
    case ToastKind::error:
        return QStringLiteral("ToastKind.error");
    }
    return {};
}

void showToast(QWidget* context, const QString& message, ToastOptions options)
{
    QWidget* overlay = rootOverlay(context);
    if (!overlay) {
        return;
    }
    auto* toast = new detail::ToastHost(overlay, message, options.kind, options.duration, context);
    toast->show();
    // Toasts share one top-right position, so the newest has to be raised over the others.
    toast->raise();
    announceAlert(toast, message);
}

} // namespace ostrim
