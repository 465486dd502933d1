/*
 * Converts between distances from the bottom of the content and viewport coordinates. Row heights
 * and the viewport size are read through references on each call, so both objects must outlive
 * this one and a new layout counts at once. The stored offset does not adjust itself: clamp() has
 * to run after the content or the viewport shrinks.
 */
#include "features/messages/presentation/message_list_scrolling.h"

#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include "features/messages/presentation/message_list_rows.h"

namespace ostrim::detail {

MessageListScroll::MessageListScroll(const MessageListRows& rows, const QWidget& viewport) : _rows(rows), _viewport(viewport)
{ }

void MessageListScroll::clamp()
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow:
    // content of 500 in a viewport of 600 pins the offset at 0.
    _offset = std::clamp(_offset, 0, std::max(0, _rows.contentHeight() - _viewport.height()));
}

bool MessageListScroll::canScroll() const { return _rows.contentHeight() > _viewport.height(); }

int MessageListScroll::toOldestEnd() const { return _rows.contentHeight() - _viewport.height() - _offset; }

int MessageListScroll::shownOffset() const
{
    if (_shownNewestId.isEmpty() || !atBottom()) {
        return _offset;
    }
    const int newest = _rows.indexOf(_shownNewestId);
    // Two 40-pixel rows added below put the shown row at index 2 with bottom 88, so the offset is
    // 80 and it stays in place. Index 0, or -1 for a row that is gone, falls back to the real
    // offset.
    return newest > 0 ? _rows.bottom(newest) - MessageListRows::kBottomPadding : _offset;
}

std::pair<int, int> MessageListScroll::shownRowsIn(int from, int to) const
{
    auto rows = _rows.rowsIn(from, to);
    if (shownOffset() != _offset) {
        rows.first = std::max(rows.first, _rows.indexOf(_shownNewestId));
    }
    return rows;
}

int MessageListScroll::topOf(int index) const
{
    return _viewport.height() + shownOffset() - _rows.bottom(index) - _rows.height(index);
}

std::pair<int, int> MessageListScroll::visibleRows() const
{
    const int shown = shownOffset();
    return shownRowsIn(shown, shown + _viewport.height());
}

int MessageListScroll::rowAt(QPoint pos) const
{
    // The content a pixel row covers, measured from the bottom.
    const int fromBottom = _viewport.height() - pos.y() + shownOffset() - 1;
    const auto [first, last] = shownRowsIn(fromBottom, fromBottom + 1);
    // A point in the bottom padding hits no row: y 599 in a height of 600 at offset 0 gives 0,
    // below the newest row's bottom of 8.
    if (first > last || _rows.bottom(first) > fromBottom) {
        return -1;
    }
    return first;
}

QRect MessageListScroll::rowRect(int index) const
{
    if (index < 0 || index >= _rows.count()) {
        return {};
    }
    return QRect(0, topOf(index), _viewport.width(), _rows.height(index));
}

std::vector<MessageListScroll::Seen> MessageListScroll::seenAt(int offset) const
{
    std::vector<Seen> seen;
    for (auto [first, last] = _rows.rowsIn(offset, offset + _viewport.height()); first <= last && first >= 0; ++first) {
        // Taking the move off gives the top before it: from offset 100 to 130, a row now at 230
        // was at 200.
        seen.push_back({_rows.id(first), topOf(first) - (_offset - offset), _rows.height(first)});
    }
    return seen;
}

bool MessageListScroll::movedAsSeen(const std::vector<Seen>& seen, int dy) const
{
    return std::all_of(seen.cbegin(), seen.cend(), [&](const Seen& s) {
        const int i = _rows.indexOf(s.id);
        return i >= 0 && topOf(i) == s.top + dy && _rows.height(i) == s.height;
    });
}

void MessageListScroll::syncBar(QScrollBar& bar)
{
    // Set before setRange, which can itself change the value and emit valueChanged. The bar runs
    // opposite to the offset: its maximum is the newest end.
    _syncingBar = true;
    const int max = std::max(0, _rows.contentHeight() - _viewport.height());
    bar.setRange(0, max);
    bar.setPageStep(_viewport.height());
    bar.setSingleStep(40);
    bar.setValue(max - _offset);
    _syncingBar = false;
}

} // namespace ostrim::detail
