#pragma once

#include <QColor>

namespace ostrim::detail {

// The one colour of voice that no theme slot gives: a loud level, a user muted here only.
inline const QColor kVoiceOrange(0xFF, 0x98, 0x00);

} // namespace ostrim::detail
