#pragma once

#include <QColor>
#include <QString>

namespace ostrim::detail {

// A stylesheet "url(...)" of a chevron image in `color` (written once as PNG files, at 1x
// and 2x, under the per-user cache folder; before the first frame, once it is on screen),
// or "none" when it cannot be written.
// Stylesheets can draw the arrows of combo and spin boxes only from image files.
QString chevronImageUrl(Qt::ArrowType direction, const QColor& color);

} // namespace ostrim::detail
