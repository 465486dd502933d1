/*
 * Paints a small rounded tile that holds either a server's picture or a short text on a raised
 * surface. The constructor starts the fetch, and each paint chooses afresh, so the text shows for
 * as long as the picture is null.
 */
#include "features/people/presentation/mutual_server_tile.h"

#include <QFont>
#include <QPainter>
#include <QRectF>

#include <utility>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

MutualServerTile::MutualServerTile(QString label, const std::optional<QString>& iconUrl, const QString& tip,
                                   QWidget* parent)
    : QWidget(parent), _label(std::move(label)), _tip(tip)
{
    repaintOnThemeChange(this);
    setFixedSize(24, 24);
    setToolTip(plainToolTip(tip));
    _picture.fetch(iconUrl, this);
}

void MutualServerTile::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the choice below, so the picture and the plain fill are cut to the same corners.
    p.setClipPath(roundedPath(QRectF(rect()), 8));
    if (!_picture.isNull()) {
        _picture.paint(p, QRectF(rect()));
        // Leaving here keeps the label from being drawn over the picture.
        return;
    }
    p.fillRect(rect(), c.surfaceRaised);
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPointSizeF(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c.textSecondary);
    p.drawText(rect(), Qt::AlignCenter, _label);
}

} // namespace ostrim::detail
