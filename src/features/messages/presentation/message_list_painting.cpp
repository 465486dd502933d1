/*
 * Draws the list in layers: background, rows, the keyboard's focus mark, then the hovered row's
 * action bar above the rest. The scroll tells which rows lie under the asked area and where their
 * tops are, the pointer and the keyboard tell what is hovered, selected or current, and each row's
 * layout draws itself. Hovered and selected rows are matched by id, since an index shifts when new
 * rows come in.
 */
#include "features/messages/presentation/message_list_painting.h"

#include <QDateTime>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "core/theme/halvo_colors.h"
#include "features/messages/presentation/message_list_keyboard.h"
#include "features/messages/presentation/message_list_pointer.h"
#include "features/messages/presentation/message_list_rows.h"
#include "features/messages/presentation/message_list_scrolling.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/keyboard_list.h"

namespace ostrim::detail {

MessageListPainter::MessageListPainter(MessageListRows& rows, const MessageListScroll& scroll,
                                       const MessageListPointer& pointer, const MessageListKeyboard& keyboard,
                                       RowPictures& pictures, const QWidget& viewport)
    : _rows(rows), _scroll(scroll), _pointer(pointer), _keyboard(keyboard), _pictures(pictures), _viewport(viewport)
{ }

void MessageListPainter::paint(QPainter& p, QRect area) const
{
    const HalvoColors& c = HalvoColorsContext::colors(&_viewport);
    p.setClipRect(area);
    p.fillRect(area, c.background);
    if (_rows.empty()) {
        return;
    }
    const int vh = _viewport.height();
    // Only the rows under the part to paint (a scroll asks for the uncovered strip alone), and
    // their neighbours, whose antialiased edges may reach a pixel past their boxes.
    const int shown = _scroll.shownOffset();
    // The range is measured upward from the list's bottom, so the area's lower edge gives the
    // smaller number. QRect::bottom() is the last row of pixels inside, hence 3 below but 2 above
    // for an equal margin: with a 600 px viewport painted whole (0 to 599) and offset 0, the range
    // is -2 to 602.
    const auto [first, last] = _scroll.shownRowsIn(shown + vh - area.bottom() - 3, shown + vh - area.top() + 2);
    const QString& hoveredId = _pointer.hoveredId();
    const MessageListPointer::Selection& selection = _pointer.selection();
    MessageRow::PaintState state;
    state.now = QDateTime::currentDateTime();
    for (int i = first; i <= last && i >= 0; ++i) {
        const MessageRow* row = _rows.layout(i);
        if (!row) {
            // Gives the row a layout but leaves its recorded height alone, so no row moves in the
            // middle of a paint.
            row = _rows.layoutFor(i, _viewport.width());
        }
        const bool hovered = _rows.id(i) == hoveredId;
        state.hover = hovered ? _pointer.hoverShown() : 0;
        state.actionsShown = hovered;
        if (selection.id == _rows.id(i)) {
            state.selectionStart = selection.anchor;
            state.selectionEnd = selection.cursor;
        } else {
            // One state serves the whole loop, so the last row's selection has to be cleared here.
            state.selectionStart = state.selectionEnd = -1;
        }
        p.save();
        p.translate(0, _scroll.topOf(i));
        row->paint(p, c, _pictures, state);
        p.restore();
    }
    if (const int current = _keyboard.currentRow(); current >= first && current <= last && _keyboard.showsMark()) {
        const bool hoveredToo = _rows.id(current) == hoveredId;
        const QColor fill =
            hoveredToo ? withAlphaScaled(c.surfaceRaised, 0.4 * _pointer.hoverShown()) : QColor(Qt::transparent);
        paintFocusMark(p, QRectF(_scroll.rowRect(current)).adjusted(4, 1, -4, -1), 6, focusMarkColor(c, fill, c.background));
        // The part of the row the arrows are on, ringed within the row's mark.
        const int item = _keyboard.currentItem();
        // The current item may be negative or past the end of the items, and then only the row's
        // mark is drawn.
        if (const std::vector<RowItem> items = _keyboard.itemsOf(current); item >= 0 && item < int(items.size())) {
            const QRectF box =
                QRectF(items.at(size_t(item)).rect.translated(0, _scroll.topOf(current))).adjusted(-3, -2, 3, 2);
            paintFocusMark(p, box, 4, focusMarkColor(c, fill, c.background));
        }
    }
    const int hovered = _rows.indexOf(hoveredId);
    if (const MessageRow* row = _rows.layout(hovered); row && row->showsActions()) {
        const int top = _scroll.topOf(hovered);
        // Kept inside the viewport when its row is cut by the top edge.
        const int shift = std::max(0, -(top + row->actionsRect().top()));
        // With the row's top at -20 and the bar 10 above it, the shift is 30 and the bar lands at
        // 0. MessageListPointer::hoverAt() works out the same shift, and the two must agree or
        // clicks miss the buttons.
        row->paintActions(p, c, QPoint(0, top + shift), _pointer.hoveredPart());
    }
}

} // namespace ostrim::detail
