#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>

#include <memory>
#include <optional>

#include "shared/widgets/row_stack.h"

class QAccessibleInterface;
class QPainter;

namespace ostrim {

namespace detail {
class HoverIndex;
class KeyboardFocus;
class PaintedItems;
} // namespace detail

// A scrolling list that paints its rows itself (the pull requests, the hits of a search, the
// emoji of a category) instead of holding a widget for each. A row is found from a point or
// an index by arithmetic, or by a search over the rows' tops where rows differ in height, and
// only the rows in view are painted: a long list scrolls, paints and answers the pointer as a
// short one does. Rows stand one under another, or as equal square cells of a grid.
//
// The list is one stop of the Tab chain: Up and Down (in a grid Left and Right too) move the
// keyboard's row, Home, End, Page Up and Page Down jump, Space, Return or Enter chooses it as
// a click does. A screen reader meets the list as a list and each row as an item of it, named
// as the subclass says, the keyboard's row focused.
class PaintedList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PaintedList(QWidget* parent = nullptr);
    ~PaintedList() override;

    int rowCount() const { return _count; }
    // Where the row is painted, in viewport coordinates; empty for no row.
    QRect rowRect(int index) const;
    // The row at a point of the viewport, -1 for none.
    int rowAt(QPoint pos) const;
    // The row the keyboard is on, -1 while none.
    int currentRow() const { return _current; }
    int hoveredRow() const;
    // Whether the keyboard's row shows its focus mark: the focus came from the keyboard.
    bool showsFocusRing() const;
    // What a click on the row does; the subclass's answer may replace the list.
    void choose(int index);

    QAccessibleInterface* rowItem(int index) const;
    QAccessibleInterface* currentRowItem() const;

    // What a screen reader hears of a row (name, description, value).
    virtual QString rowText(int index, QAccessible::Text t) const = 0;
    // Whether the row is the chosen one of the list (the pull request shown), nullopt where
    // the rows are not chosen that way.
    virtual std::optional<bool> rowSelected(int) const { return std::nullopt; }

protected:
    // A new set of rows, the keyboard on `current` (-1: none until the list takes the focus).
    // Items a reader was given stand for other rows now unless `sameRows`.
    void setRows(int count, int current, bool sameRows = false);
    // Every row as tall as `height` (0: as rowHeight says, row by row).
    void setUniformRowHeight(int height);
    // Rows as square cells, `columns` to a line, as wide as the viewport allows and no
    // smaller than `minCell`.
    void setColumns(int columns, int minCell);
    // The side of a cell of the grid.
    int cellSize() const;

    // Lays out what the rows show for the viewport's width before their heights are asked.
    virtual void layOutRows(int /*width*/) { }
    // For rows that differ in height: asked of every row once per new set of rows or width
    // (never on a scroll step), so it must cost no more than reading a number.
    virtual int rowHeight(int) const { return 0; }
    // Paints what lies under the rows (a fill, the note of an empty list).
    virtual void paintUnder(QPainter&, const QRect& /*exposed*/) { }
    virtual void paintRow(QPainter& p, int index, const QRect& rect) = 0;
    virtual void rowChosen(int index) = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    void moveCurrent(int index);
    // The first row whose line reaches below content height `y`.
    int firstRowBelow(int y) const;
    int rowTop(int index) const;
    int heightOf(int index) const;

    int _count = 0;
    int _current = -1;
    int _uniform = 0;
    int _columns = 1;
    int _minCell = 0;
    // Where rows differ in height.
    RowStack _stack;
    int _contentHeight = 0;
    detail::KeyboardFocus* _focus;
    detail::HoverIndex* _hover;
    std::unique_ptr<detail::PaintedItems> _items;
};

} // namespace ostrim
