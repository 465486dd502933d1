/*
 * Paints a picture or a gradient with rounded top corners, and a line beneath it. The constructor
 * fixes the height and starts the fetch; the gradient shows while the picture is null.
 */
#include "features/people/presentation/profile_banner.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

ProfileBanner::ProfileBanner(const std::optional<QString>& url, int height, int cornerRadius, QWidget* parent)
    : QWidget(parent), _height(height), _radius(cornerRadius)
{
    repaintOnThemeChange(this);
    setFixedHeight(height + 1);
    _picture.fetch(url, this);
}

void ProfileBanner::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width(), _height);
    // Rounded at the top only: the rounded box reaches below the picture and is cut there.
    QPainterPath rounded;
    // With height 76 and radius 12 this box is 88 high, so its lower curves lie between 76 and 88
    // and the intersection drops them.
    rounded.addRoundedRect(QRectF(area).adjusted(0, 0, 0, _radius), _radius, _radius);
    QPainterPath box;
    box.addRect(area);
    p.setClipPath(rounded.intersected(box));
    if (!_picture.isNull()) {
        _picture.paint(p, area);
    } else {
        QLinearGradient g(area.topLeft(), area.bottomRight());
        g.setColorAt(0, c.accentSoft);
        g.setColorAt(1, c.surfaceHigh);
        p.fillRect(area, g);
    }
    // The line lies just below the clipped area, from 76 to 77 in that example, and would not
    // appear with the clip still set.
    p.setClipping(false);
    p.fillRect(QRectF(0, area.bottom(), width(), 1), c.border);
}

} // namespace ostrim::detail
