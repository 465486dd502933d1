#pragma once

#include <QPointer>

#include <functional>

#include "shared/widgets/kit_button.h"

namespace ostrim {

struct DialogActionOptions {
    // The main action: filled in the accent colours.
    bool primary = false;
    // A destructive action: filled in the danger colours (wins over primary).
    bool danger = false;
    // Running: a spinner replaces the label and presses do nothing.
    bool busy = false;
};

// A footer button of an AppDialog. Without `onPressed` it is disabled; neither primary nor
// danger gives an outlined button.
class AppDialogAction : public detail::KitButton {
    Q_OBJECT
public:
    explicit AppDialogAction(const QString& label, std::function<void()> onPressed = {},
                             DialogActionOptions options = {}, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    void setOptions(DialogActionOptions options);
    DialogActionOptions options() const { return _options; }

private:
    std::function<void()> _onPressed;
    DialogActionOptions _options;
};

// What Return does in a dialog whose main action is `action` (its AppDialogOptions'
// onSubmit): presses it as a click does, while it can be pressed.
std::function<void()> pressing(AppDialogAction* action);

} // namespace ostrim
