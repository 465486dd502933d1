#include "shared/widgets/focus_ring.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/rounded_shapes.h"

namespace ostrim::detail {

QColor focusMarkColor(const HalvoColors& c)
{
    QColor mark = c.focusRing;
    mark.setAlpha(255);
    // At least 3:1 against every fill a control sits on; the light theme's accent is a
    // little short of it on its grey fills, so it is drawn a shade towards the text colour.
    auto weakest = [&c](const QColor& m) {
        double least = 21;
        for (const QColor& fill : {c.background, c.surface, c.surfaceRaised, c.surfaceHigh}) {
            least = std::min(least, contrastRatio(m, fill));
        }
        return least;
    };
    const QColor base = mark;
    for (int step = 1; step <= 10 && weakest(mark) < 3.2; ++step) {
        mark = mix(base, c.textPrimary, step / 10.0);
    }
    return mark;
}

void paintFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width)
{
    QPainterPath ring = roundedPath(shape.adjusted(-width, -width, width, width), radius + width);
    ring = ring.subtracted(roundedPath(shape, radius));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(ring, color);
    p.restore();
}

void paintFocusGap(QPainter& p, const QRectF& shape, qreal radius, const QColor& gap)
{
    paintInnerFocusRing(p, shape, radius, gap, 1);
}

void paintInnerFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width)
{
    paintFocusRing(p, shape.adjusted(width, width, -width, -width), std::max(0.0, radius - width), color, width);
}

} // namespace ostrim::detail
