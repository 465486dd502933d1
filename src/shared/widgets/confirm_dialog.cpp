/*
 * Builds a yes/no dialog and turns its outcome into a bool. Cancel, confirm and the Return key all
 * end in closeWith(), which closes the dialog's route with the answer; the awaiting coroutine then
 * resumes with that value.
 */
#include "shared/widgets/confirm_dialog.h"

#include <QPointer>

#include <memory>

#include "core/router/dialog_host.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace {

constexpr int kConfirmWidth = 420;

// Does nothing when the widget is gone or stands in no route.
void closeWith(const QWidget* inside, bool result)
{
    if (DialogRoute* route = inside ? dialogRouteOf(inside) : nullptr) {
        route->close(result);
    }
}

} // namespace

AppDialog* makeConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel)
{
    auto* body = new detail::TextLabel(message, TextStyle::bodyMedium);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* cancel = new AppDialogAction(QObject::tr("Cancel"));
    auto* confirm = new AppDialogAction(confirmLabel, {}, {.danger = true});
    // The actions name the dialog, which exists only once they are built.
    auto self = std::make_shared<QPointer<AppDialog>>();
    AppDialogOptions options;
    options.icon = QStringLiteral("warning_amber");
    options.actions = {cancel, confirm};
    options.width = kConfirmWidth;
    // The holder is still empty here and is read only when Return is pressed. Being a QPointer, it
    // does not keep the dialog alive through its own callbacks.
    options.onSubmit = [self] { closeWith(*self, true); };
    auto* dialog = new AppDialog(title, body, options);
    *self = dialog;
    // Both buttons were built without a callback and become pressable only now, when the holder
    // points to the dialog.
    cancel->setOnPressed([self] { closeWith(*self, false); });
    confirm->setOnPressed([self] { closeWith(*self, true); });
    return dialog;
}

QCoro::Task<bool> showConfirmDialog(QWidget* context, const QString& title, const QString& message,
                                    const QString& confirmLabel)
{
    AppDialog* dialog = makeConfirmDialog(title, message, confirmLabel);
    const QVariant result = co_await showDialog(context, dialog);
    // A route closed without a value counts as a refusal.
    co_return result.isValid() && result.toBool();
}

} // namespace ostrim
