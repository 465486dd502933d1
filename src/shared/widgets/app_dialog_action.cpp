/*
 * Turns an action's flags into a button kind and guards its presses. The click handler is
 * connected once and reads the stored callback at press time, so the callback and the options can
 * both be replaced later without reconnecting.
 */
#include "shared/widgets/app_dialog_action.h"

namespace ostrim {

namespace {

detail::ButtonKind kindOf(const DialogActionOptions& o)
{
    // Danger is tested first, so an action with both flags set is painted as destructive.
    if (o.danger) {
        return detail::ButtonKind::danger;
    }
    return o.primary ? detail::ButtonKind::filled : detail::ButtonKind::outlined;
}

} // namespace

AppDialogAction::AppDialogAction(const QString& label, std::function<void()> onPressed, DialogActionOptions options,
                                 QWidget* parent)
    : KitButton(label, kindOf(options), parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_onPressed && !isBusy()) {
            _onPressed();
        }
    });
    setOnPressed(std::move(onPressed));
    setOptions(options);
}

void AppDialogAction::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    _pressable = bool(_onPressed);
    refreshEnabled();
}

void AppDialogAction::setOptions(DialogActionOptions options)
{
    _options = options;
    setKind(kindOf(options));
    setBusy(options.busy);
}

std::function<void()> pressing(AppDialogAction* action)
{
    return [action = QPointer<AppDialogAction>(action)] {
        // The QPointer turns null once the button is destroyed, so a callback that outlives it
        // does nothing.
        if (action && action->isEnabled() && action->isVisible()) {
            action->click();
        }
    };
}

} // namespace ostrim
