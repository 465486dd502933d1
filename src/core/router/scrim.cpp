#include "core/router/scrim.h"

namespace ostrim::detail {

QColor scrimColor(const QWidget*)
{
    return QColor(0, 0, 0, 140);
}

} // namespace ostrim::detail
