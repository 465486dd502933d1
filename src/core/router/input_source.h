#pragma once

namespace ostrim {

// Whether the user's last press came from the keyboard rather than the pointer, watched for
// the whole application from its start. What the program hands the focus to, or marks
// current, shows it as the keyboard does only after a key: a dialog opened by a click shows no
// focus ring on its first control, one opened by a key does; a menu opened by a key starts on
// its first entry, so Return acts at once.
bool lastInputWasKeyboard();

} // namespace ostrim
