#pragma once

class QAbstractButton;
class QKeyEvent;

namespace ostrim::detail {

// Return and Enter click the button as Space does (the toolkit's buttons take Space only),
// so that a focused control acts on either key, and the key does not reach a dialog that
// would take it as its own submit.
void clickOnReturn(QAbstractButton* button);

// Whether the key is one that activates a focused control: Space, Return or Enter.
bool isActivationKey(int key);
// The same key pressed without modifiers (the keypad's aside). A control that takes it also
// accepts its ShortcutOverride, so that a shortcut of the same key around it (a dialog's
// Return) does not take the press away.
bool isActivationPress(const QKeyEvent* event);

} // namespace ostrim::detail
