/*
 * Paints an accent dot followed by the product name, in a widget whose fixed size the constructor
 * measures from the same text and font that painting uses.
 */
#include "app/product_mark.h"

#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "app/title_bar_metrics.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

QString productName() { return QStringLiteral("Ostrim"); }
QFont nameFont() { return titleBarFont(12, QFont::DemiBold, 0.3); }

} // namespace

ProductMark::ProductMark(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    const QFontMetricsF fm(nameFont());
    // Dot 8, gap 8, then the text's width rounded up so that its end is not cut: an advance of
    // 61.2 gives 8 + 8 + 62 = 78.
    setFixedSize(8 + 8 + int(std::ceil(fm.horizontalAdvance(productName()))), kTitleBarHeight);
}

void ProductMark::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(QRectF(0, height() / 2.0 - 4, 8, 8));
    p.setFont(nameFont());
    p.setPen(c.textSecondary);
    p.drawText(QRect(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, productName());
}

} // namespace ostrim::detail
