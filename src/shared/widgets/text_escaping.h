#pragma once

#include <QString>

namespace ostrim::detail {

// "&" doubled, for texts that Qt would read as a mnemonic (menu entries, button labels).
QString escapeMnemonic(QString text);

// A tooltip that shows `text` as it is, whatever it holds ("&", quotes, "<b>"): Qt reads a
// tooltip as rich text when it looks like markup and as plain text otherwise, so text is
// escaped only when it would be read as markup (escaped plain text would show the entities).
QString plainToolTip(const QString& text);

} // namespace ostrim::detail
