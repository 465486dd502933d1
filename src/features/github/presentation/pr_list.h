#pragma once

#include <functional>
#include <optional>

#include <QAbstractScrollArea>
#include <QList>

#include <memory>

#include "features/github/pull_request_data.h"

class QAccessibleInterface;

namespace ostrim {

namespace detail {
class KeyboardFocus;
class PaintedItems;
} // namespace detail

// The open pull requests, one painted tile each in the received order, the highlighted one
// filled; a click calls back with the tile's number. The list is one stop of the Tab chain:
// Up and Down (Home, End, Page Up, Page Down) move the focus between the tiles, Space or
// Return opens the focused one. A screen reader hears each tile as an item of the list,
// named by its number and title and selected while it is the one shown.
class PrList : public QAbstractScrollArea {
    Q_OBJECT
public:
    PrList(QList<PullRequest> pulls, std::optional<qint64> highlighted, std::function<void(qint64)> onSelect,
           QWidget* parent = nullptr);
    ~PrList() override;

    void setPulls(QList<PullRequest> pulls, std::optional<qint64> highlighted);
    const QList<PullRequest>& pulls() const { return _pulls; }
    std::optional<qint64> highlighted() const { return _highlighted; }
    // In viewport coordinates.
    QRect tileRect(int index) const;
    // The title as the tile shows it (at most two lines, cut with an ellipsis).
    QStringList titleLines(int index) const;
    // The tile the keyboard is on.
    int currentIndex() const { return _current; }
    bool showsFocusRing() const;
    // A tile's accessible item (a child of the list's), and the one the keyboard is on.
    int tileCount() const { return int(_pulls.size()); }
    QAccessibleInterface* tileItem(int index) const;
    QAccessibleInterface* currentTileItem() const;
    void select(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Tile {
        int top = 0;
        int height = 0;
        QStringList title;
        // Whether the title or the branches line is cut short.
        bool cut = false;
    };
    void relayout();
    int tileAt(QPoint viewportPos) const;
    void moveCurrent(int index);

    QList<PullRequest> _pulls;
    QList<Tile> _tiles;
    std::optional<qint64> _highlighted;
    std::function<void(qint64)> _onSelect;
    int _hovered = -1;
    int _current = 0;
    detail::KeyboardFocus* _focus;
    std::unique_ptr<detail::PaintedItems> _items;
};

} // namespace ostrim
