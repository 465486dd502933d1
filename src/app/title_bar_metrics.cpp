/*
 * Builds a font from the shared family, sized in pixels like the bar's fixed height, and sets
 * letter spacing only when nonzero.
 */
#include "app/title_bar_metrics.h"

#include <QString>

#include "core/theme/app_typography.h"

namespace ostrim::detail {

QFont titleBarFont(int pixelSize, QFont::Weight weight, qreal letterSpacing)
{
    QFont f(QString::fromLatin1(AppTypography::family));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    if (letterSpacing != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return f;
}

} // namespace ostrim::detail
