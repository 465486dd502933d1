#pragma once

#include <utility>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>

class QScrollBar;
class QWidget;

namespace ostrim::detail {

class MessageListRows;

// Where the rows are on screen: the offset from the bottom (0 is the newest end), the screen
// shown while a newer one is still being laid out, and the scroll bar that mirrors the offset.
class MessageListScroll {
public:
    MessageListScroll(const MessageListRows& rows, const QWidget& viewport);

    int offset() const { return _offset; }
    // Puts the offset where it is told, as it is; clamp() then keeps it within the content.
    void place(int offset) { _offset = offset; }
    void clamp();
    bool atBottom() const { return _offset <= 0; }
    bool canScroll() const;
    // The distance left to the oldest end.
    int toOldestEnd() const;
    // The way the list last scrolled: 1 towards older rows, -1 towards newer ones.
    int direction() const { return _direction; }
    void setDirection(int direction) { _direction = direction; }

    // While rows come in at the bottom faster than a screen is laid out: the newest row of the
    // screen shown (empty when the model's own screen is).
    const QString& shownNewestId() const { return _shownNewestId; }
    void showScreenOf(QString newestId) { _shownNewestId = std::move(newestId); }
    // The offset of what is shown: the model's, or while a newer screen is being laid out,
    // that of the screen last shown.
    int shownOffset() const;
    // The rows shown between two offsets: rows newer than the screen shown are not.
    std::pair<int, int> shownRowsIn(int from, int to) const;

    int topOf(int index) const; // in viewport coordinates
    std::pair<int, int> visibleRows() const;
    int rowAt(QPoint pos) const;
    QRect rowRect(int index) const;

    // The rows on screen at an offset, with their tops after a move to the current offset and
    // their heights; whether every one of them has moved by exactly that since (what was
    // painted can then be shifted instead of painted again).
    struct Seen {
        QString id;
        int top;
        int height;
    };
    std::vector<Seen> seenAt(int offset) const;
    bool movedAsSeen(const std::vector<Seen>& seen, int dy) const;

    void syncBar(QScrollBar& bar);
    // True while syncBar sets the bar: its value changes are the view's own then.
    bool syncingBar() const { return _syncingBar; }

private:
    const MessageListRows& _rows;
    const QWidget& _viewport;
    int _offset = 0;
    int _direction = 1;
    QString _shownNewestId;
    bool _syncingBar = false;
};

} // namespace ostrim::detail
