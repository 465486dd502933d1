#include "features/messages/presentation/message_list_layout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "core/theme/app_typography.h"
#include "features/messages/presentation/message_cards.h"
#include "features/messages/presentation/message_list_cards.h"
#include "features/messages/presentation/message_list_rows.h"
#include "features/messages/presentation/message_list_scrolling.h"

namespace ostrim::detail {

MessageListLayout::MessageListLayout(MessageListRows& rows, MessageListScroll& scroll, const QWidget& viewport,
                                     const RowSettings& settings)
    : _rows(rows), _scroll(scroll), _viewport(viewport), _settings(settings)
{ }

int MessageListLayout::estimateHeight(const Message& m, bool grouped) const
{
    const int cw = contentWidthFor(std::max(200, _viewport.width()));
    static const qreal charWidth = QFontMetricsF(AppTypography::font(TextStyle::bodyMedium)).averageCharWidth();
    const int lineHeight = 19;
    int h = grouped ? 4 : 16 + 20 + 2;
    if (!cardsFor(m).empty() && !m.isSending && !m.isFailed) {
        h += int(cardsFor(m).size()) * (MessageListCards::kEstimatedHeight + 4);
    } else {
        const int lines = 1 + int(m.content.count(QLatin1Char('\n')))
                          + int(qreal(m.content.size()) * charWidth / std::max(1, cw));
        h += lines * lineHeight;
    }
    if (m.replyTo) {
        h += 22;
    }
    if (m.isFailed) {
        h += 20;
    }
    for (const Attachment& a : m.attachments) {
        if (isImage(a, _settings)) {
            h += 4 + imageBox(a, _settings, cw).height();
        } else {
            h += 4 + 58;
        }
    }
    if (!m.reactions.isEmpty()) {
        h += 28;
    }
    return grouped ? h : std::max(h, 16 + 36 + 2);
}

void MessageListLayout::prepareVisible()
{
    const int width = _viewport.width();
    if (_preparing || _rows.empty() || width <= 0) {
        return;
    }
    _preparing = true;
    if (_layoutWidth != width) {
        _layoutWidth = width;
        _rows.forgetLayouts();
    }
    const int vh = _viewport.height();
    for (int pass = 0; pass < 6; ++pass) {
        _scroll.clamp();
        const int offset = _scroll.offset();
        const bool atBottom = _scroll.atBottom();
        const auto [first, last] = _rows.rowsIn(offset - kPrepareMargin, offset + vh + kPrepareMargin);
        const int anchor = _rows.rowsIn(offset, offset + 1).first;
        const int anchorDelta = anchor >= 0 && anchor < _rows.count() ? offset - _rows.bottom(anchor) : 0;
        bool changed = false;
        for (int i = first; i <= last; ++i) {
            changed = _rows.measure(i, width) || changed;
        }
        if (!changed) {
            break;
        }
        _rows.recomputeBottoms();
        _scroll.place(atBottom ? 0 : _rows.bottom(anchor) + anchorDelta);
    }
    _scroll.clamp();
    _preparing = false;
}

bool MessageListLayout::layOutNewestScreen()
{
    const int width = _viewport.width();
    if (_layoutWidth != width || width <= 0) {
        // A new width lays every row out anew: that is no burst's business.
        _scroll.showScreenOf({});
        _layingOutNewestId.clear();
        prepareVisible();
        return true;
    }
    if (_layingOutNewestId.isEmpty() || _rows.indexOf(_layingOutNewestId) < 0) {
        _layingOutNewestId = _rows.id(0);
    }
    QElapsedTimer clock;
    clock.start();
    const int vh = _viewport.height();
    bool done = true;
    // Rows measured push the older ones up: the rows of the screen are looked at again.
    for (int pass = 0; pass < 6; ++pass) {
        const int newest = _rows.indexOf(_layingOutNewestId);
        const int from = _rows.bottom(newest) - MessageListRows::kBottomPadding;
        const auto [first, last] = _rows.rowsIn(from, from + vh);
        bool changed = false;
        for (int i = std::max(first, newest); i <= last && i >= 0; ++i) {
            if (_rows.hasCurrentLayout(i, width)) {
                continue;
            }
            if (clock.nsecsElapsed() >= kNewestBudgetMs * 1000000LL) {
                done = false;
                break;
            }
            changed = _rows.measure(i, width) || changed;
        }
        if (changed) {
            _rows.recomputeBottoms();
        }
        if (!done || !changed) {
            break;
        }
    }
    if (!done) {
        return false;
    }
    // At the bottom the offset is 0 whatever the heights above.
    _scroll.clamp();
    const QString laidOut = std::exchange(_layingOutNewestId, QString());
    _scroll.showScreenOf(laidOut == _rows.id(0) ? QString() : laidOut);
    return true;
}

bool MessageListLayout::mayLayOutAhead() const
{
    // While a screen of new rows is being laid out, that has the turns.
    return _layingOutNewestId.isEmpty() && _scroll.shownNewestId().isEmpty() && !_preparing && !_rows.empty()
           && _layoutWidth == _viewport.width();
}

MessageListLayout::AheadTurn MessageListLayout::layOutAhead()
{
    AheadTurn turn;
    const int width = _viewport.width();
    QElapsedTimer clock;
    clock.start();
    const int vh = _viewport.height();
    const int offset = _scroll.offset();
    const bool atBottom = _scroll.atBottom();
    const int anchor = _rows.rowsIn(offset, offset + 1).first;
    const int anchorDelta = offset - _rows.bottom(anchor);
    bool changed = false;
    // Rows first to last, from the end nearest the screen, noting in `measured` whether a
    // height changed; false once the turn's time is up.
    const auto layOut = [&](int first, int last, bool upwards, bool& measured) {
        for (int n = 0; n <= last - first; ++n) {
            const int i = upwards ? first + n : last - n;
            if (_rows.hasCurrentLayout(i, width)) {
                continue;
            }
            if (clock.nsecsElapsed() >= kIdleBudgetMs * 1000000LL) {
                turn.more = true;
                return false;
            }
            measured = _rows.measure(i, width) || measured;
        }
        return true;
    };
    // At the bottom the rows just above the screen first: a screen of new rows there was
    // laid out without them (elsewhere the screen is laid out with its margins). Measured
    // rows may be shorter and bring more rows near, so those are looked at until none
    // changes. Then, nearest first, the rows the way the list scrolls: older rows lie above
    // the viewport, newer ones below it.
    bool inTime = true;
    for (int pass = 0; pass < 6 && inTime && atBottom; ++pass) {
        bool measured = false;
        const auto [nearFirst, nearLast] = _rows.rowsIn(offset + vh, offset + vh + kPrepareMargin);
        inTime = layOut(nearFirst, nearLast, true, measured);
        if (!measured) {
            break;
        }
        changed = true;
        _rows.recomputeBottoms();
    }
    if (inTime) {
        const auto [first, last] = _scroll.direction() > 0 ? _rows.rowsIn(offset + vh, offset + vh + kAheadMargin)
                                                           : _rows.rowsIn(offset - kAheadMargin, offset);
        layOut(first, last, _scroll.direction() > 0, changed);
    }
    if (changed) {
        // Rows measured below the viewport move the rows above them: what is seen stays put.
        _rows.recomputeBottoms();
        _scroll.place(atBottom ? 0 : _rows.bottom(anchor) + anchorDelta);
        _scroll.clamp();
        turn.moved = true;
    }
    return turn;
}

void MessageListLayout::dropFar(const QString& keepId)
{
    const int vh = _viewport.height();
    // Rows laid out ahead of the scroll are kept until it turns.
    const int older = _scroll.direction() > 0 ? std::max(kKeepMargin, kAheadMargin) : kKeepMargin;
    const int newer = _scroll.direction() < 0 ? std::max(kKeepMargin, kAheadMargin) : kKeepMargin;
    const int shown = _scroll.shownOffset();
    const std::pair<int, int> kept = _rows.rowsIn(shown - newer, shown + vh + older);
    _rows.forgetLayoutsIf([&, first = kept.first, last = kept.second](const QString& id, const MessageRow&) {
        const int i = _rows.indexOf(id);
        return (i < first || i > last || i < 0) && id != keepId;
    });
}

} // namespace ostrim::detail
