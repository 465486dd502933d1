#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "core/router/dialog_host.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/toast_host.h"

// What the window of a view shows over its content, read the way the tests of every screen
// read it: the dialog on top and the toasts on show.
namespace ostrim::test {

// The top route of the first host in the window of `context` that has one open, or nullptr.
inline DialogRoute* topDialogRoute(const QWidget* context)
{
    if (!context) {
        return nullptr;
    }
    for (DialogHost* host : context->window()->findChildren<DialogHost*>()) {
        if (DialogRoute* route = host->topRoute()) {
            return route;
        }
    }
    return nullptr;
}

// The dialog on top in the window of `context`, whichever of its hosts it went to (a dialog
// opened from inside a page may go to that page's host rather than the window's), or
// nullptr when no dialog is open.
inline AppDialog* topDialog(const QWidget* context)
{
    if (!context) {
        return nullptr;
    }
    for (DialogHost* host : context->window()->findChildren<DialogHost*>()) {
        if (DialogRoute* route = host->topRoute()) {
            if (auto* dialog = qobject_cast<AppDialog*>(route->content())) {
                return dialog;
            }
        }
    }
    return nullptr;
}

// The action of `dialog` that reads `label`, or nullptr.
inline AppDialogAction* dialogAction(const AppDialog* dialog, const QString& label)
{
    if (dialog) {
        for (auto* action : dialog->findChildren<AppDialogAction*>()) {
            if (action->label() == label) {
                return action;
            }
        }
    }
    return nullptr;
}

// The toasts on show in the window of `context`, oldest first. One that has left (its
// deletion still pending) is not on show: counting it would make a test depend on when the
// event loop gets round to deleting it.
inline QList<detail::ToastHost*> toastsOnShow(QWidget* context)
{
    QList<detail::ToastHost*> shown;
    if (QWidget* overlay = context ? rootOverlay(context) : nullptr) {
        for (auto* toast : overlay->findChildren<detail::ToastHost*>()) {
            if (!toast->hasLeft()) {
                shown << toast;
            }
        }
    }
    return shown;
}

// The messages of the toasts on show, oldest first; only those of `kind` when one is given.
inline QStringList toastTexts(QWidget* context, std::optional<ToastKind> kind = std::nullopt)
{
    QStringList texts;
    for (const auto* toast : toastsOnShow(context)) {
        if (!kind || toast->kind() == *kind) {
            texts << toast->message();
        }
    }
    return texts;
}

} // namespace ostrim::test
