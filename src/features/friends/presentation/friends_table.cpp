/*
 * Draws the header and the rows of the friends table over one shared set of columns.
 * tableColumns() turns a width into five rectangles; TableHeader asks it when painting and
 * TableRow when resizing, which keeps the titles above their cells. A row adopts the cells and
 * action buttons it is given and changes the buttons' dimming as the pointer enters and leaves.
 */
#include "features/friends/presentation/friends_table.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

#include "core/theme/halvo_colors.h"
#include "features/friends/presentation/friends_cells.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/two_lines.h"

namespace ostrim::detail {

// Measures with the painter's current font, so setFont() has to come before this call.
void drawElided(QPainter& p, const QRectF& box, const QString& text, Qt::Alignment align)
{
    p.drawText(box, align, QFontMetricsF(p.font()).elidedText(text, Qt::ElideRight, box.width()));
}

QFont tableCaptionFont()
{
    QFont f = scaledFont(TextStyle::labelSmall, 10, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

QList<QRect> tableColumns(int width, int height)
{
    const int fixed = kStatusColumn + kMutualColumn + kLastSeenColumn + kActionsColumn;
    // The person column takes what the others leave. If edges and fixed columns need 600, a width
    // of 1100 gives it 500; at 500 it gets 0 and the last columns run past the right edge.
    const int person = std::max(0, width - 2 * kTableEdge - fixed);
    QList<QRect> columns;
    int x = kTableEdge;
    for (int w : {person, kStatusColumn, kMutualColumn, kLastSeenColumn, kActionsColumn}) {
        columns << QRect(x, 0, w, height);
        x += w;
    }
    return columns;
}

TableRow::TableRow(QWidget* person, QWidget* status, const QString& mutual, const QString& lastSeen,
                   QList<RowAction*> actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions))
{
    repaintOnThemeChange(this);
    setFixedHeight(kRowHeight);
    setAttribute(Qt::WA_Hover);
    auto cellText = [this](const QString& text) {
        return new ElidedLabel(text, TextStyle::bodySmall, &HalvoColors::textMuted, this);
    };
    // The order must be that of tableColumns(), as resizeEvent() pairs them by index; the action
    // box is appended last for the same reason.
    _cells = {person, status, cellText(mutual), cellText(lastSeen)};
    for (QWidget* cell : _cells) {
        cell->setParent(this);
    }
    _actionBox = new QWidget(this);
    auto* row = new QHBoxLayout(_actionBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Pushes the buttons to the right, under the right-aligned title of their column.
    row->addStretch(1);
    for (RowAction* action : _actions) {
        row->addWidget(action);
    }
    _cells << _actionBox;
}

QString TableRow::cellText(int column) const
{
    // value() gives null for a column out of range, and the cast gives null for a cell of another
    // type; both end in an empty string.
    if (auto* label = qobject_cast<ElidedLabel*>(_cells.value(column))) {
        return label->text();
    }
    return {};
}

void TableRow::resizeEvent(QResizeEvent*)
{
    const QList<QRect> columns = tableColumns(width(), height());
    for (int i = 0; i < _cells.size(); ++i) {
        // Every cell but the last gives up 8 on its right as a gap to the next column; the actions
        // reach the column's end.
        _cells[i]->setGeometry(columns[i].adjusted(0, 0, i == _cells.size() - 1 ? 0 : -8, 0));
    }
}

void TableRow::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    for (RowAction* action : _actions) {
        action->setDimmed(false);
    }
    update();
    QWidget::enterEvent(event);
}

void TableRow::leaveEvent(QEvent* event)
{
    _hovered = false;
    for (RowAction* action : _actions) {
        action->setDimmed(true);
    }
    update();
    QWidget::leaveEvent(event);
}

void TableRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    if (_hovered) {
        p.fillRect(rect(), c.hoverOverlay);
    }
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlphaScaled(c.border, 0.5));
    if (KeyboardList::showsFocusMark(this)) {
        // The mark's colour takes the hover fill into account, since that is painted beneath it.
        paintFocusMark(p, QRectF(rect()).adjusted(2, 1, -2, -1), 4,
                       focusMarkColor(c, _hovered ? c.hoverOverlay : QColor(Qt::transparent), c.background));
    }
}

TableHeader::TableHeader(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(26);
}

void TableHeader::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
    p.setFont(tableCaptionFont());
    p.setPen(c.textMuted);
    // One less than the full height keeps the titles centred above the bottom line.
    const QList<QRect> columns = tableColumns(width(), height() - 1);
    const QStringList titles{QStringLiteral("PERSON"), QStringLiteral("STATUS"), QStringLiteral("MUTUAL SERVERS"),
                             QStringLiteral("LAST SEEN"), QStringLiteral("ACTIONS")};
    for (int i = 0; i < titles.size(); ++i) {
        drawElided(p, columns[i], titles[i],
                   i == titles.size() - 1 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace ostrim::detail
