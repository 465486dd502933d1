/*
 * Looks the scrim colour up in the theme colours that apply to the given widget.
 */
#include "core/router/scrim.h"

#include "core/theme/halvo_colors.h"

namespace ostrim::detail {

QColor scrimColor(const QWidget* widget)
{
    return HalvoColorsContext::colors(widget).scrim;
}

} // namespace ostrim::detail
