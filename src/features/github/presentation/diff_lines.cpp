/*
 * Draws the lines of a patch as painted rows, for the card preview as well as for the diff viewer.
 * A look table gives the colours by line kind, shownDiffText() prepares the text, and
 * paintDiffRows() draws a range of rows from two lists that must run in parallel, the lines and
 * their shown texts. PatchLinesView prepares texts and sizes once in its constructor, so a repaint
 * only has to draw the exposed rows.
 */
#include "features/github/presentation/diff_lines.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "features/github/presentation/card_parts.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
constexpr qreal kInset = 8;
} // namespace

const DiffLookTable& cardDiffLook()
{
    // Entries are picked by the numeric value of DiffLineKind, so their order must stay in step
    // with that enum. A null fill leaves the background as it is.
    static const DiffLookTable table{{
        {&HalvoColors::success, &HalvoColors::success, 0.08},
        {&HalvoColors::danger, &HalvoColors::danger, 0.08},
        {&HalvoColors::textSecondary, nullptr, 1},
        {&HalvoColors::info, nullptr, 1},
        {&HalvoColors::textMuted, nullptr, 1},
    }};
    return table;
}

const DiffLookTable& viewerDiffLook()
{
    // Same order as in cardDiffLook(). The table is static because PatchLinesView keeps a
    // reference to the one it is given.
    static const DiffLookTable table{{
        {&HalvoColors::success, &HalvoColors::success, 0.12},
        {&HalvoColors::danger, &HalvoColors::danger, 0.12},
        {&HalvoColors::textSecondary, nullptr, 1},
        {&HalvoColors::textMuted, &HalvoColors::surfaceRaised, 1},
        {&HalvoColors::textMuted, nullptr, 1},
    }};
    return table;
}

QString shownDiffText(const QString& text)
{
    // Only one carriage return at the end goes; others stay in the text.
    QString shown = text.endsWith(QLatin1Char('\r')) ? text.chopped(1) : text;
    if (shown.contains(QLatin1Char('\t'))) {
        shown.replace(QLatin1Char('\t'), QStringLiteral("    "));
    }
    return shown;
}

void paintDiffRows(QPainter& p, const QList<DiffLine>& lines, const QList<QString>& shown, int first, int last,
                   qreal left, qreal top, qreal rowWidth, qreal rowHeight, qreal inset, qreal scrollX,
                   const DiffLookTable& look, const HalvoColors& colors, const QFont& font)
{
    // Callers may pass a range that reaches past either end. For an empty list last becomes -1 and
    // nothing is drawn.
    first = std::max(first, 0);
    last = std::min<int>(last, int(lines.size()) - 1);
    p.setFont(font);
    const QFontMetricsF fm(font);
    // Centred on the row: the baseline sits half the spare height below the ascent.
    const qreal baseline = (rowHeight - fm.height()) / 2 + fm.ascent();
    for (int i = first; i <= last; ++i) {
        const DiffLineLook& l = look[size_t(lines[i].kind)];
        const qreal y = top + i * rowHeight;
        if (l.fill) {
            p.fillRect(QRectF(left, y, rowWidth, rowHeight), detail::withAlphaScaled(colors.*l.fill, l.fillOpacity));
        }
        if (!shown[i].isEmpty()) {
            p.setPen(colors.*l.text);
            // The point is on the baseline: a row height of 20, a font height of 16 and an ascent
            // of 12 put it 14 below the top of the row. Only the text moves with scrollX; the fill
            // stays put.
            p.drawText(QPointF(left + inset - scrollX, y + baseline), shown[i]);
        }
    }
}

PatchLinesView::PatchLinesView(QList<DiffLine> lines, const DiffLookTable& look, QWidget* parent)
    : QWidget(parent), _lines(std::move(lines)), _look(look), _font(monoFont(12))
{
    detail::repaintOnThemeChange(this);
    const QFontMetricsF fm(_font);
    _rowHeight = int(std::ceil(fm.height())) + 2;
    qreal widest = 0;
    _shown.reserve(_lines.size());
    for (const DiffLine& line : _lines) {
        _shown.append(shownDiffText(line.text));
        widest = std::max(widest, fm.horizontalAdvance(_shown.last()));
    }
    _textWidth = int(std::ceil(widest + 2 * kInset));
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // The minimum equals the full size, so a scroll area around the view scrolls instead of
    // squeezing it.
    setMinimumSize(sizeHint());
}

QSize PatchLinesView::sizeHint() const { return QSize(_textWidth, _rowHeight * int(_lines.size())); }

void PatchLinesView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect exposed = event->rect();
    // An exposed strip from 45 to 99 with rows 18 high gives rows 2 to 5.
    paintDiffRows(p, _lines, _shown, exposed.top() / _rowHeight, exposed.bottom() / _rowHeight, 0, 0, width(), _rowHeight,
                  kInset, 0, _look, HalvoColorsContext::colors(this), _font);
}

} // namespace ostrim
