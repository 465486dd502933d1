// Scrolling: the offset from the bottom, the scroll bar that mirrors it, the shift of what is
// already painted, and the request for older pages near the oldest end.
#include "features/messages/presentation/message_list_view.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "shared/widgets/kit_accessibility.h"

namespace ostrim {

void MessageListView::syncScrollBar()
{
    _syncingBar = true;
    QScrollBar* bar = verticalScrollBar();
    const int max = std::max(0, contentHeight() - viewport()->height());
    bar->setRange(0, max);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(40);
    bar->setValue(max - _offset);
    _syncingBar = false;
}

void MessageListView::clampOffset() { _offset = std::clamp(_offset, 0, std::max(0, contentHeight() - viewport()->height())); }

void MessageListView::setOffset(int offset)
{
    const int before = _offset;
    _offset = offset;
    clampOffset();
    if (_offset == before) {
        return;
    }
    // A screen shown from before rows came in at the bottom: the scroll goes from the newest
    // one, and none of what was painted can be shifted into place.
    const bool olderScreenShown = !_shownNewestId.isEmpty();
    _shownNewestId.clear();
    _layingOutNewestId.clear();
    _direction = _offset > before ? 1 : -1;
    // The rows on screen before the move, with their tops and heights.
    struct Seen {
        QString id;
        int top;
        int height;
    };
    std::vector<Seen> seen;
    const int vh = viewport()->height();
    for (auto [first, last] = rowsIn(before, before + vh); first <= last && first >= 0; ++first) {
        seen.push_back({rowId(first), topOf(first) - (_offset - before), _rows[size_t(first)].height});
    }
    prepareVisible();
    dropFarLayouts();
    syncCards();
    syncScrollBar();
    // When every row that was on screen has just moved by the scroll (rows measured anew off
    // screen keep what is seen in place), the pixels already painted are shifted and only the
    // uncovered strip is painted; anything else, and the hover bar, which stays put at the top
    // edge, paints the whole view. Card widgets are placed by syncCards, so the shift leaves
    // children alone.
    const int dy = _offset - before;
    const bool moved = std::all_of(seen.cbegin(), seen.cend(), [&](const Seen& s) {
        const int i = indexOf(s.id);
        return i >= 0 && topOf(i) == s.top + dy && _rows[size_t(i)].height == s.height;
    });
    if (moved && !olderScreenShown && _hoveredId.isEmpty() && std::abs(dy) < vh) {
        viewport()->scroll(0, dy, viewport()->rect());
    } else {
        viewport()->update();
    }
    schedulePagingCheck();
    announceRows();
    _ahead.start();
}

void MessageListView::announceRows()
{
    // The rows a screen reader walks are the ones on screen; tell it they changed.
    if (detail::readerListening()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        detail::tellReader(event);
    }
}

void MessageListView::scrollToBottom() { setOffset(0); }

void MessageListView::scrollByPixels(int dy) { setOffset(_offset + dy); }

void MessageListView::schedulePagingCheck()
{
    if (_pagingQueued) {
        return;
    }
    _pagingQueued = true;
    QTimer::singleShot(0, this, [this] {
        _pagingQueued = false;
        if (_messages.isEmpty()) {
            return;
        }
        const int distance = contentHeight() - viewport()->height() - _offset;
        if (!canScroll() || distance <= kPagingThreshold) {
            Q_EMIT nearOldestEnd();
        }
    });
}

void MessageListView::scrollRowIntoView(int index)
{
    // On the newest row the list rests at the bottom, where it follows new messages.
    if (index == 0) {
        scrollToBottom();
        return;
    }
    // Heights settle once rows near the viewport are laid out: a second pass corrects the first.
    for (int pass = 0; pass < 2; ++pass) {
        const QRect r = rowRect(index);
        const int vh = viewport()->height();
        if (r.top() < 0 || r.height() > vh) {
            scrollByPixels(-r.top());
        } else if (r.bottom() >= vh) {
            scrollByPixels(vh - 1 - r.bottom());
        } else {
            return;
        }
    }
}

} // namespace ostrim
