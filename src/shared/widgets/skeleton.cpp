/*
 * Paints the placeholder blocks of loading views. The widget keeps a shape and a pointer to a
 * colour member, and looks the colour up at each paint, so it follows a change of theme; the
 * drawing itself is a free function that works with any painter.
 */
#include "shared/widgets/skeleton.h"

#include <QPainter>
#include <QRectF>

#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

void paintSkeletonBone(QPainter& p, const QRectF& rect, BoneShape shape, const QColor& color)
{
    // The saved state gives the caller back its own pen, brush and render hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (shape == BoneShape::disc) {
        p.drawEllipse(rect);
    } else {
        p.drawRoundedRect(rect, 4, 4);
    }
    p.restore();
}

SkeletonBone::SkeletonBone(int width, int height, BoneShape shape, QColor HalvoColors::*color, QWidget* parent)
    : QWidget(parent), _shape(shape), _color(color)
{
    repaintOnThemeChange(this);
    // Only the height is fixed here; the layout decides the width.
    if (width < 0) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(width, height);
    }
}

void SkeletonBone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSkeletonBone(p, QRectF(rect()), _shape, HalvoColorsContext::colors(this).*_color);
}

} // namespace ostrim::detail
