/*
 * A scrolling list or grid whose rows are painted on the viewport instead of being widgets. Row
 * positions come from one of three layouts: a grid of square cells, rows of one height, or a stack
 * of measured heights. relayout() prepares the layout, and painting, hit testing and accessibility
 * all read it through rowRect() and firstRowBelow(). Mouse, keyboard and assistive tools choose a
 * row through choose(), while moveCurrent() only moves the current row.
 */
#include "shared/widgets/painted_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "shared/widgets/hover_index.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

// Presents one painted row to assistive tools by its index. It holds no row data but asks the list
// each time, and it turns invalid once the list is gone or has too few rows for the index.
class RowAccessible : public detail::PaintedItemAccessible {
public:
    RowAccessible(PaintedList* list, int index) : PaintedItemAccessible(list), _index(index) { }

    bool isValid() const override { return list() && _index < list()->rowCount(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override { return isValid() ? list()->rowText(_index, t) : QString(); }
    QRect rect() const override { return isValid() ? onScreen(list()->viewport(), list()->rowRect(_index)) : QRect(); }
    QAccessible::State state() const override
    {
        if (!isValid()) {
            return itemState(nullptr, {}, false);
        }
        QAccessible::State s = itemState(list()->viewport(), list()->rowRect(_index), list()->currentRow() == _index);
        // An empty optional means the row has no notion of selection, so it is not marked
        // selectable; false means selectable but not selected.
        if (const std::optional<bool> selected = list()->rowSelected(_index)) {
            s.selectable = true;
            s.selected = *selected;
        }
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid()) {
            list()->choose(_index);
        }
    }

private:
    PaintedList* list() const { return static_cast<PaintedList*>(owner()); }
    int _index;
};

using ListAccessible = detail::PaintedListOf<PaintedList, QAccessible::List, &PaintedList::rowCount, &PaintedList::rowItem,
                                             &PaintedList::currentRowItem>;

} // namespace

PaintedList::PaintedList(QWidget* parent)
    : QAbstractScrollArea(parent), _focus(new detail::KeyboardFocus(this, viewport())),
      _hover(new detail::HoverIndex(
          viewport(), [this](QPoint pos) { return rowAt(pos); }, [this](int i) { return rowRect(i); })),
      _items(std::make_unique<detail::PaintedItems>())
{
    detail::installAccessibleFactory(ListAccessible::factory);
    // Rows are painted on the viewport, so that is the widget a theme change must repaint.
    detail::repaintOnThemeChange(viewport());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    _hover->setOnChanged([this](int i) { viewport()->setCursor(i >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor); });
}

PaintedList::~PaintedList() = default;

// Pass `sameRows` only if each index still stands for the same row: the accessible items are kept
// by index and would otherwise speak for another row. A `current` outside the rows becomes -1,
// meaning none.
void PaintedList::setRows(int count, int current, bool sameRows)
{
    if (!sameRows) {
        _items->clear();
    }
    _count = std::max(0, count);
    _current = current >= 0 && current < _count ? current : -1;
    _hover->reset();
    relayout();
    viewport()->update();
}

// A height of 0 goes back to measuring each row with rowHeight(). More than one column overrides
// either.
void PaintedList::setUniformRowHeight(int height)
{
    _uniform = std::max(0, height);
    relayout();
}

void PaintedList::setColumns(int columns, int minCell)
{
    _columns = std::max(1, columns);
    _minCell = std::max(1, minCell);
    relayout();
}

// The side of a square cell: 7 columns in a width of 300 give 42, or 48 if that is the minimum.
// Pixels left over by the division stay empty at the right.
int PaintedList::cellSize() const { return std::max(_minCell, viewport()->width() / _columns); }

// Must run after any change to the rows, the layout or the width, since the positions and the
// scroll range are derived here. layOutRows() comes first, before rowHeight() is asked for any
// row. If the range makes the scroll bar appear, the viewport narrows and resizeEvent() runs this
// again.
void PaintedList::relayout()
{
    const int width = viewport()->width();
    layOutRows(width);
    if (_columns > 1) {
        // Rounds up to whole lines: 10 cells in 3 columns take 12 / 3 = 4 lines.
        _contentHeight = (_count + _columns - 1) / _columns * cellSize();
        _stack.reset(0);
    } else if (_uniform > 0) {
        _contentHeight = _count * _uniform;
        _stack.reset(0);
    } else {
        // Once per new set of rows or width, never per scroll step or paint.
        _stack.reset(_count);
        for (int i = 0; i < _count; ++i) {
            _stack.setHeight(i, std::max(0, rowHeight(i)));
        }
        _contentHeight = _stack.end();
    }
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range is the part that does not fit: content of 500 in a viewport of 300 scrolls from 0
    // to 200.
    verticalScrollBar()->setRange(0, std::max(0, _contentHeight - viewport()->height()));
}

int PaintedList::rowTop(int index) const
{
    if (_columns > 1) {
        return index / _columns * cellSize();
    }
    return _uniform > 0 ? index * _uniform : _stack.top(index);
}

int PaintedList::heightOf(int index) const
{
    if (_columns > 1) {
        return cellSize();
    }
    return _uniform > 0 ? _uniform : _stack.height(index);
}

// In viewport coordinates, so it changes with each scroll step and must not be kept. A row
// scrolled out of view still has a rectangle, outside the viewport; an index out of range gives an
// empty one.
QRect PaintedList::rowRect(int index) const
{
    if (index < 0 || index >= _count) {
        return {};
    }
    const int top = rowTop(index) - verticalScrollBar()->value();
    if (_columns > 1) {
        const int s = cellSize();
        return QRect(index % _columns * s, top, s, s);
    }
    return QRect(0, top, viewport()->width(), heightOf(index));
}

// Takes a y in the content and gives the row there; in a grid, the first cell of that line: y =
// 130 with cells of 50 and 3 columns gives 130 / 50 * 3 = 6. In the grid and uniform layouts a y
// past the end is held at _count, which ends the paint loop at once.
int PaintedList::firstRowBelow(int y) const
{
    if (_count == 0) {
        return 0;
    }
    if (_columns > 1) {
        return std::clamp(y / cellSize() * _columns, 0, _count);
    }
    if (_uniform > 0) {
        return std::clamp(y / _uniform, 0, _count);
    }
    return _stack.rowAt(y);
}

int PaintedList::rowAt(QPoint pos) const
{
    if (pos.y() < 0 || pos.x() < 0 || _count == 0) {
        return -1;
    }
    const int y = pos.y() + verticalScrollBar()->value();
    int i = firstRowBelow(y);
    if (_columns > 1) {
        // Without this, the leftover strip at the right would count as a further column and lead
        // to a cell of the next line.
        if (pos.x() >= cellSize() * _columns) {
            return -1;
        }
        i += pos.x() / cellSize();
    }
    // Covers the empty places of a short last line and the space below the last row.
    return i < _count && rowRect(i).contains(pos) ? i : -1;
}

int PaintedList::hoveredRow() const { return _hover->index(); }

bool PaintedList::showsFocusRing() const { return _focus->shown(); }

QAccessibleInterface* PaintedList::rowItem(int index) const
{
    // The accessible item calls choose(), which is not const, so it needs the list without const.
    auto* self = const_cast<PaintedList*>(this);
    return _items->item(quint64(index), [self, index] { return new RowAccessible(self, index); });
}

QAccessibleInterface* PaintedList::currentRowItem() const
{
    return _current >= 0 && _current < _count ? rowItem(_current) : nullptr;
}

// Ignores an index out of range, so callers may pass one that has gone stale.
void PaintedList::choose(int index)
{
    if (index < 0 || index >= _count) {
        return;
    }
    _current = index;
    // Last: the answer may replace this list.
    rowChosen(index);
}

// Makes a row current without choosing it. The index is clamped, so key handlers can pass a target
// beyond either end. Scrolling comes before the announcement, so the row is already in place when
// assistive tools ask for its rectangle.
void PaintedList::moveCurrent(int index)
{
    if (_count == 0) {
        return;
    }
    _current = std::clamp(index, 0, _count - 1);
    scrollRowIntoView(this, rowRect(_current));
    viewport()->update();
    detail::announceFocus(rowItem(_current));
}

void PaintedList::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect exposed = event->rect();
    paintUnder(p, exposed);
    const int top = verticalScrollBar()->value();
    // The exposed area is in viewport coordinates, so the scroll offset is added to find the first
    // row. Tops never decrease with the index, so the first row below the area ends the loop; in a
    // grid, cells beside the area are merely skipped.
    for (int i = firstRowBelow(top + exposed.top()); i < _count; ++i) {
        const QRect r = rowRect(i);
        if (r.top() > exposed.bottom()) {
            break;
        }
        if (r.intersects(exposed)) {
            paintRow(p, i, r);
        }
    }
}

void PaintedList::resizeEvent(QResizeEvent* event)
{
    // A new width can change cell sizes and measured heights, and a new height changes the scroll
    // range.
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PaintedList::mouseReleaseEvent(QMouseEvent* event)
{
    const int i = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i >= 0) {
        // Nothing may touch the list after this call, as the answer can replace it.
        choose(i);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void PaintedList::keyPressEvent(QKeyEvent* event)
{
    // With no current row, keys count from the first one.
    const int at = std::max(0, _current);
    // How many rows of the current one's height fit, at least one: 300 / 40 gives 7. In a grid
    // these are lines, hence the multiplication by the columns below.
    const int page = std::max(1, viewport()->height() / std::max(1, _count > 0 ? heightOf(at) : 1));
    // A grid walks its cells sideways and a line of cells at a time.
    if (_columns > 1 && _count > 0 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        std::optional<int> to;
        switch (event->key()) {
        case Qt::Key_Left:
            to = at - 1;
            break;
        case Qt::Key_Right:
            to = at + 1;
            break;
        case Qt::Key_Up:
            to = at - _columns;
            break;
        case Qt::Key_Down:
            to = at + _columns;
            break;
        case Qt::Key_PageUp:
            to = at - page * _columns;
            break;
        case Qt::Key_PageDown:
            to = at + page * _columns;
            break;
        default:
            break;
        }
        // Other keys leave `to` empty and go on to the handling shared with plain lists.
        if (to) {
            moveCurrent(*to);
            return;
        }
    }
    if (!paintedListKey(
            event, at, _count, page, [this](int to) { moveCurrent(to); }, [this](int row) { choose(row); })) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void PaintedList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Gives the keyboard a row to start from; it is made current but not chosen.
    if (_current < 0 && _count > 0) {
        _current = 0;
    }
    viewport()->update();
    detail::announceFocusAfterEntry(this, [this] { return currentRowItem(); });
}

void PaintedList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace ostrim
