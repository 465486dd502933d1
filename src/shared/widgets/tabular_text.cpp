/*
 * Lays text out one character at a time, giving digits a shared cell width and other characters
 * their own advance; measuring and drawing follow the same rule, which right and centred alignment
 * depend on.
 */
#include "shared/widgets/tabular_text.h"

#include <QChar>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <algorithm>

namespace ostrim::detail {

namespace {

qreal digitCell(const QFontMetricsF& fm)
{
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c) {
        widest = std::max(widest, fm.horizontalAdvance(QChar::fromLatin1(c)));
    }
    return widest;
}

} // namespace

qreal tabularTextWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF fm(font);
    const qreal cell = digitCell(fm);
    qreal width = 0;
    for (const QChar c : text) {
        width += c.isDigit() ? cell : fm.horizontalAdvance(c);
    }
    return width;
}

void drawTabularText(QPainter& p, const QRectF& rect, Qt::Alignment align, const QString& text)
{
    const QFontMetricsF fm(p.font());
    const qreal cell = digitCell(fm);
    const qreal width = tabularTextWidth(p.font(), text);
    // Left is the fallback when neither flag below is set; vertical flags have no effect.
    qreal x = rect.left();
    if (align & Qt::AlignRight) {
        x = rect.right() - width;
    } else if (align & Qt::AlignHCenter) {
        x = rect.center().x() - width / 2;
    }
    // Centres ascent plus descent on the rect: with ascent 12, descent 4 and a centre at 20, the
    // baseline is 24 and the text spans 12 to 28.
    const qreal baseline = rect.center().y() + (fm.ascent() - fm.descent()) / 2;
    for (const QChar c : text) {
        const qreal advance = fm.horizontalAdvance(c);
        if (c.isDigit()) {
            // A digit 6 wide in a cell of 8 starts 1 further right, and x still moves on by 8.
            p.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
            x += cell;
        } else {
            p.drawText(QPointF(x, baseline), QString(c));
            x += advance;
        }
    }
}

} // namespace ostrim::detail
