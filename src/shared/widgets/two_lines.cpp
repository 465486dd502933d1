/*
 * Paints two single-line texts stacked and centred vertically, with sizes taken from their font
 * metrics. Setting the lines refreshes the layout as well as the picture, since the fixed height
 * depends on the fonts.
 */
#include "shared/widgets/two_lines.h"

#include <QFontMetricsF>
#include <QPainter>

#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

QFont scaledFont(TextStyle style, int pixelSize, int weight)
{
    QFont f = AppTypography::font(style);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

TwoLines::TwoLines(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TwoLines::setLines(Line top, Line bottom)
{
    _top = std::move(top);
    _bottom = std::move(bottom);
    updateGeometry();
    update();
}

QSize TwoLines::sizeHint() const
{
    // Rounded up so that no fraction of a line is lost: heights of 18.4 and 15.2 give 34.
    return QSize(120, int(std::ceil(QFontMetricsF(_top.font).height() + QFontMetricsF(_bottom.font).height())));
}

QSize TwoLines::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void TwoLines::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    const qreal topH = QFontMetricsF(_top.font).height();
    const qreal bottomH = QFontMetricsF(_bottom.font).height();
    // In a height of 50, lines of 20 and 16 start at 7 and 27.
    const qreal y = (height() - topH - bottomH) / 2;
    auto draw = [&](const Line& line, qreal top, qreal h) {
        p.setFont(line.font);
        // The slot is a pointer to a palette member, looked up at paint time, so a repaint picks
        // up the current theme.
        p.setPen(c.*line.color);
        p.drawText(QRectF(0, top, width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(line.font).elidedText(line.text, Qt::ElideRight, width()));
    };
    draw(_top, y, topH);
    draw(_bottom, y + topH, bottomH);
}

} // namespace ostrim::detail
