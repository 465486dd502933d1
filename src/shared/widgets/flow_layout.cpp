/*
 * Breaks a row of items into lines that fit the width and places them. arrange() does both the
 * measuring and the placing: heightForWidth() runs it dry, and setGeometry() runs it with `apply`
 * set, so the height promised and the height used follow the same rules. The setters only store an
 * option and invalidate the layout, which makes Qt ask again.
 */
#include "shared/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace ostrim {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), _gap(spacing), _lineGap(lineSpacing < 0 ? spacing : lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and takeAt() returns null once none are left, which ends the
    // loop. Deleting a widget's item does not delete the widget.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::setLineAlignment(Qt::Alignment alignment)
{
    _lineAlignment = alignment;
    invalidate();
}

void FlowLayout::setItemAlignment(Qt::Alignment alignment)
{
    _itemAlignment = alignment;
    invalidate();
}

void FlowLayout::setItemsFillLine(bool fill)
{
    _fillLine = fill;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Only the width matters for a dry run. The margins come off before arranging and their height
    // is added back.
    return arrange(QRect(0, 0, width, 0).marginsRemoved(m), false) + m.top() + m.bottom();
}

// The preferred size is everything on a single line: three items 50 wide with a gap of 8 ask for
// 166, plus margins.
QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        width += item->sizeHint().width() + (width ? _gap : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// Each item can have a line to itself, so the largest single item sets the minimum. The extra
// height of wrapped lines comes from heightForWidth().
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : _items) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size.grownBy(m);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    struct Line {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    // Starts with one empty line, so last() is valid at once. If no item is visible it stays empty
    // and adds no height.
    QList<Line> lines(1);
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        // An item wider than the layout is cut to the full width.
        const QSize hint = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
        Line* line = &lines.last();
        // In a width of 200 with gap 8, items of 90 and 90 take 188; a third of 50 would need 246
        // and wraps. The first item of a line is taken without the test, so no line is left empty.
        if (!line->items.isEmpty() && line->width + _gap + hint.width() > rect.width()) {
            lines.append(Line{});
            // Fetched again because append() may have moved the list's storage.
            line = &lines.last();
        }
        line->width += (line->items.isEmpty() ? 0 : _gap) + hint.width();
        line->height = std::max(line->height, hint.height());
        line->items.append(item);
    }
    int y = rect.y();
    bool first = true;
    for (const Line& line : lines) {
        if (line.items.isEmpty()) {
            continue;
        }
        if (!first) {
            y += _lineGap;
        }
        first = false;
        if (apply) {
            int x = rect.x();
            if (_lineAlignment & Qt::AlignRight) {
                // Uses x plus width because QRect::right() is one pixel less.
                x = rect.x() + rect.width() - line.width;
            } else if (_lineAlignment & Qt::AlignHCenter) {
                x = rect.x() + (rect.width() - line.width) / 2;
            }
            for (QLayoutItem* item : line.items) {
                // Must be the same size as in the line-breaking pass, or the items would not match
                // the line's width.
                QSize hint = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
                if (_fillLine) {
                    // An item whose maximum is below the line's height stays shorter and is then
                    // placed by the item alignment.
                    hint.setHeight(std::min(line.height, item->maximumSize().height()));
                }
                int top = y;
                if (_itemAlignment & Qt::AlignBottom) {
                    top = y + line.height - hint.height();
                } else if (_itemAlignment & Qt::AlignVCenter) {
                    top = y + (line.height - hint.height()) / 2;
                }
                item->setGeometry(QRect(QPoint(x, top), hint));
                x += hint.width() + _gap;
            }
        }
        y += line.height;
    }
    // The height used without margins: lines of 28 and 40 with a gap of 8 give 76.
    return y - rect.y();
}

} // namespace ostrim
