// The paint of the rows under the part asked for, the keyboard's focus mark and the hover bar.
#include "features/messages/presentation/message_list_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QDateTime>

#include <algorithm>

#include "core/theme/halvo_colors.h"
#include "features/messages/presentation/message_list_pictures.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/tween.h"

namespace ostrim {

using detail::MessageRow;

void MessageListView::paintEvent(QPaintEvent* event)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(viewport());
    const QRect area = event->rect();
    p.setClipRect(area);
    p.fillRect(area, c.background);
    if (_rows.empty()) {
        return;
    }
    const int vh = viewport()->height();
    // Only the rows under the part to paint (a scroll asks for the uncovered strip alone), and
    // their neighbours, whose antialiased edges may reach a pixel past their boxes.
    const int shown = shownOffset();
    const auto [first, last] = shownRowsIn(shown + vh - area.bottom() - 3, shown + vh - area.top() + 2);
    MessageRow::PaintState state;
    state.now = QDateTime::currentDateTime();
    for (int i = first; i <= last && i >= 0; ++i) {
        const MessageRow* row = rowLayout(i);
        if (!row) {
            row = layoutFor(i);
        }
        const bool hovered = rowId(i) == _hoveredId;
        state.hover = hovered ? _hoverFade->value() : 0;
        state.actionsShown = hovered;
        if (_selection.id == rowId(i)) {
            state.selectionStart = _selection.anchor;
            state.selectionEnd = _selection.cursor;
        } else {
            state.selectionStart = state.selectionEnd = -1;
        }
        p.save();
        p.translate(0, topOf(i));
        row->paint(p, c, *_pictures, state);
        p.restore();
    }
    if (const int current = currentRow(); current >= first && current <= last && hasFocus() && _keyboardFocus) {
        const bool hoveredToo = rowId(current) == _hoveredId;
        const QColor fill = hoveredToo ? detail::withAlphaScaled(c.surfaceRaised, 0.4 * _hoverFade->value()) : QColor(Qt::transparent);
        paintFocusMark(p, QRectF(rowRect(current)).adjusted(4, 1, -4, -1), 6, focusMarkColor(c, fill, c.background));
        // The part of the row the arrows are on, ringed within the row's mark.
        if (const std::vector<detail::RowItem> items = itemsOf(current); _currentItem >= 0 && _currentItem < int(items.size())) {
            const QRectF box = QRectF(items.at(size_t(_currentItem)).rect.translated(0, topOf(current))).adjusted(-3, -2, 3, 2);
            paintFocusMark(p, box, 4, focusMarkColor(c, fill, c.background));
        }
    }
    const int hovered = indexOf(_hoveredId);
    if (const MessageRow* row = rowLayout(hovered); row && row->showsActions()) {
        const int top = topOf(hovered);
        // Kept inside the viewport when its row is cut by the top edge.
        const int shift = std::max(0, -(top + row->actionsRect().top()));
        row->paintActions(p, c, QPoint(0, top + shift), _hoveredPart);
    }
}

} // namespace ostrim
