/*
 * Draws a fixed-size rounded placeholder bar, reading its colour from the theme at each paint and
 * repainting when the theme changes, so that it never keeps an outdated colour.
 */
#include "shared/widgets/skeleton_bar.h"

#include <QPainter>
#include <QRectF>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

SkeletonBar::SkeletonBar(int width, QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedSize(width, 10);
}

void SkeletonBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(HalvoColorsContext::colors(this).surfaceRaised);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

} // namespace ostrim::detail
