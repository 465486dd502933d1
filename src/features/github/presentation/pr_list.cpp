/*
 * Paints pull requests as rows of a PaintedList, without a widget per row. setPulls stores the
 * data and the highlighted number and announces the rows; layOutRows then wraps the titles for a
 * given width and keeps lines, height and a cut flag in _tiles. Painting, row heights and tooltips
 * read that cache, so it must match _pulls index by index. A chosen row reports its pull request's
 * number through the callback.
 */
#include "features/github/presentation/pr_list.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace {

// layOutRows adds these up to a row's height and paintRow steps down by the same amounts; a change
// made in only one of them would make text overlap or leave gaps.
constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kFirstLine = 18;
constexpr int kGap = 4;

QFont titleFont(bool bold)
{
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    if (bold) {
        f.setWeight(QFont::DemiBold);
    }
    return f;
}

// The first two lines of `text` wrapped at `width`, the second cut with an ellipsis when more
// follows; `cut` says whether it was.
QStringList twoLines(const QString& text, const QFont& font, qreal width, bool& cut)
{
    cut = false;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int secondStart = -1;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // Setting the width is what breaks the line; textStart and textLength are meaningful only
        // after it.
        line.setLineWidth(width);
        if (lines.isEmpty()) {
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        } else {
            secondStart = line.textStart();
            break;
        }
    }
    layout.endLayout();
    if (secondStart >= 0) {
        // The whole remainder is taken, not just the second line. For a title of three lines this
        // is lines two and three together, too wide for one line, so elidedText shortens it and
        // the comparison below reports the cut.
        const QString rest = text.mid(secondStart).trimmed();
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        cut = lines.last() != rest;
    }
    return lines;
}

QString tileName(const PullRequest& pr)
{
    return QLatin1Char('#') + QString::number(pr.number) + QLatin1Char(' ') + pr.title;
}

// The tile's last line: who, from which branch into which.
QString tileMeta(const PullRequest& pr)
{
    return pr.login + QStringLiteral(" · ") + pr.headRef + QStringLiteral(" → ") + pr.baseRef;
}

QString tileDescription(const PullRequest& pr)
{
    return pr.draft ? QStringLiteral("Draft, ") + tileMeta(pr) : tileMeta(pr);
}

} // namespace

PrList::PrList(QList<PullRequest> pulls, std::optional<qint64> highlighted, std::function<void(qint64)> onSelect,
               QWidget* parent)
    : PaintedList(parent), _onSelect(std::move(onSelect))
{
    setAccessibleName(QStringLiteral("Pull requests"));
    setPulls(std::move(pulls), highlighted);
}

void PrList::setPulls(QList<PullRequest> pulls, std::optional<qint64> highlighted)
{
    // Compares only the number of rows, and has to do so before _pulls is overwritten.
    const bool sameRows = pulls.size() == _pulls.size();
    _pulls = std::move(pulls);
    _highlighted = highlighted;
    // The keyboard stays on the tile shown (after a choice or a refresh).
    int current = 0;
    for (int i = 0; i < _pulls.size(); ++i) {
        if (_pulls.at(i).number == highlighted) {
            current = i;
        }
    }
    // Called after _pulls and _highlighted are set, because the row methods read both. When
    // nothing matches the highlight, the current row is 0.
    setRows(int(_pulls.size()), current, sameRows);
}

QString PrList::rowText(int index, QAccessible::Text t) const
{
    const PullRequest& pr = _pulls.at(index);
    switch (t) {
    case QAccessible::Name:
        return tileName(pr);
    case QAccessible::Description:
        return tileDescription(pr);
    default:
        return {};
    }
}

// With nothing highlighted the comparison is false for each row, so a row is reported as not
// selected rather than as having no such state.
std::optional<bool> PrList::rowSelected(int index) const { return _highlighted == _pulls.at(index).number; }

void PrList::rowChosen(int index)
{
    if (!_onSelect) {
        return;
    }
    // The callback may replace this list.
    const auto onSelect = _onSelect;
    // The local copy keeps the callable alive if the call destroys this list, and nothing after
    // the call touches a member.
    onSelect(_pulls[index].number);
}

void PrList::layOutRows(int viewportWidth)
{
    _tiles.clear();
    // Keeps a usable wrapping width in a very narrow view: a viewport of 50 px would leave 50 - 24
    // = 26, so 40 is used.
    const qreal width = std::max(40, viewportWidth - 2 * kPadX);
    const int lineHeight = AppTypography::lineHeight(TextStyle::bodyMedium);
    const int metaHeight = AppTypography::lineHeight(TextStyle::bodySmall);
    for (const PullRequest& pr : _pulls) {
        Tile t;
        bool titleCut = false;
        // The highlighted title is measured in the heavier font it is painted with. It can wrap to
        // more lines than before, so a new highlight may change the row's height.
        t.title = twoLines(pr.title, titleFont(_highlighted == pr.number), width, titleCut);
        t.cut = titleCut || QFontMetricsF(AppTypography::font(TextStyle::bodySmall)).horizontalAdvance(tileMeta(pr)) > width;
        // With a two-line title this is 20 + 18 + 4 + 4 = 46 px plus two title lines and one meta
        // line.
        t.height = 2 * kPadY + kFirstLine + kGap + int(t.title.size()) * lineHeight + kGap + metaHeight;
        _tiles.append(t);
    }
}

int PrList::rowHeight(int index) const { return _tiles.at(index).height; }

QStringList PrList::titleLines(int index) const { return _tiles[index].title; }

bool PrList::viewportEvent(QEvent* event)
{
    // A tile cut short (its title past two lines, its branches past the width) shows whole
    // where it is pointed at.
    if (event->type() == QEvent::ToolTip) {
        // A negative index means the pointer is on no row; it is tested before _tiles is read.
        const int i = rowAt(static_cast<QHelpEvent*>(event)->pos());
        const bool cut = i >= 0 && _tiles[i].cut;
        return detail::answerElidedToolTip(viewport(), event,
                                           cut ? _pulls[i].title + QLatin1Char('\n') + tileMeta(_pulls[i]) : QString(), cut);
    }
    return PaintedList::viewportEvent(event);
}

void PrList::paintUnder(QPainter& p, const QRect& exposed) { p.fillRect(exposed, HalvoColorsContext::colors(this).surface); }

void PrList::paintRow(QPainter& p, int i, const QRect& tile)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const QFont small = AppTypography::font(TextStyle::bodySmall);
    const int lineHeight = AppTypography::lineHeight(TextStyle::bodyMedium);
    const int metaHeight = AppTypography::lineHeight(TextStyle::bodySmall);
    const PullRequest& pr = _pulls[i];
    const bool highlighted = _highlighted == pr.number;
    // The highlight wins over hovering, so the two overlays are never laid on top of each other.
    if (highlighted) {
        p.fillRect(tile, c.pressedOverlay);
    } else if (i == hoveredRow()) {
        p.fillRect(tile, c.hoverOverlay);
    }
    const qreal left = tile.left() + kPadX;
    const qreal width = tile.width() - 2 * kPadX;
    qreal y = tile.top() + kPadY;
    Icons::paint(p, QRectF(left, y + 1, 16, 16), pr.draft ? QStringLiteral("edit_note") : QStringLiteral("merge"),
                 pr.draft ? c.textMuted : c.success);
    p.setFont(small);
    p.setPen(c.textMuted);
    const QString number = QLatin1Char('#') + QString::number(pr.number);
    const qreal numberWidth = QFontMetricsF(small).horizontalAdvance(number);
    // The 22 px are the 16 px icon and a 6 px gap. The extra pixel of width keeps rounding from
    // clipping the last digit.
    p.drawText(QRectF(left + 22, y, numberWidth + 1, kFirstLine), Qt::AlignVCenter | Qt::AlignLeft, number);
    if (pr.draft) {
        p.drawText(QRectF(left + 22 + numberWidth + 8, y, 60, kFirstLine), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Draft"));
    }
    y += kFirstLine + kGap;
    p.setFont(titleFont(highlighted));
    p.setPen(c.textPrimary);
    for (const QString& line : _tiles[i].title) {
        p.drawText(QRectF(left, y, width, lineHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, line);
        y += lineHeight;
    }
    y += kGap;
    p.setFont(small);
    p.setPen(c.textMuted);
    const QString meta = tileMeta(pr);
    p.drawText(QRectF(left, y, width, metaHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetricsF(small).elidedText(meta, Qt::ElideRight, width));
    // Drawn last so that the row's background and text do not cover it. Antialiasing is switched
    // off again because the painter belongs to the caller.
    if (i == currentRow() && showsFocusRing()) {
        p.setRenderHint(QPainter::Antialiasing);
        detail::paintInnerFocusRing(p, QRectF(tile), 4, detail::focusMarkColor(c));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
}

} // namespace ostrim
