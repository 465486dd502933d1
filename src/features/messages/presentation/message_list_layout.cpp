// Where the rows are: their heights (estimated until laid out), their places measured from
// the bottom, the layouts kept near the viewport and the card widgets placed on them.
#include "features/messages/presentation/message_list_view.h"

#include <QTimer>
#include <QPointer>
#include <QSet>
#include <QElapsedTimer>
#include <QFontMetricsF>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/theme/app_typography.h"
#include "features/messages/message_format.h"
#include "features/messages/presentation/message_cards.h"
#include "features/messages/presentation/message_list_pictures.h"

namespace ostrim {

using detail::MessageRow;

namespace {

constexpr int kEstimatedCardHeight = 120;

QString cardKey(const QString& messageId, int card) { return messageId + QLatin1Char('/') + QString::number(card); }

} // namespace

int MessageListView::estimateHeight(const Message& m, bool grouped) const
{
    const int cw = detail::contentWidthFor(std::max(200, viewport()->width()));
    static const qreal charWidth = QFontMetricsF(AppTypography::font(TextStyle::bodyMedium)).averageCharWidth();
    const int lineHeight = 19;
    int h = grouped ? 4 : 16 + 20 + 2;
    if (!cardsFor(m).empty() && !m.isSending && !m.isFailed) {
        h += int(cardsFor(m).size()) * (kEstimatedCardHeight + 4);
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
        if (detail::isImage(a, _settings)) {
            h += 4 + detail::imageBox(a, _settings, cw).height();
        } else {
            h += 4 + 58;
        }
    }
    if (!m.reactions.isEmpty()) {
        h += 28;
    }
    return grouped ? h : std::max(h, 16 + 36 + 2);
}

void MessageListView::recomputeBottoms()
{
    _bottoms.resize(_rows.size() + 1);
    _bottoms[0] = kBottomPadding;
    for (size_t i = 0; i < _rows.size(); ++i) {
        _bottoms[i + 1] = _bottoms[i] + _rows[i].height;
    }
}

int MessageListView::contentHeight() const { return _bottoms.back() + kTopPadding; }

std::pair<int, int> MessageListView::rowsIn(int from, int to) const
{
    if (_rows.empty() || to <= from) {
        return {0, -1};
    }
    // First row whose top lies above `from`, last whose bottom lies below `to`.
    auto firstIt = std::upper_bound(_bottoms.begin() + 1, _bottoms.end(), from);
    const int first = int(firstIt - _bottoms.begin()) - 1;
    auto lastIt = std::lower_bound(_bottoms.begin(), _bottoms.end() - 1, to);
    const int last = int(lastIt - _bottoms.begin()) - 1;
    return {std::max(0, first), std::min(int(_rows.size()) - 1, last)};
}

int MessageListView::shownOffset() const
{
    if (_shownNewestId.isEmpty() || !isAtBottom()) {
        return _offset;
    }
    const int newest = indexOf(_shownNewestId);
    return newest > 0 ? _bottoms[size_t(newest)] - kBottomPadding : _offset;
}

std::pair<int, int> MessageListView::shownRowsIn(int from, int to) const
{
    auto rows = rowsIn(from, to);
    if (shownOffset() != _offset) {
        rows.first = std::max(rows.first, indexOf(_shownNewestId));
    }
    return rows;
}

int MessageListView::topOf(int index) const
{
    return viewport()->height() + shownOffset() - _bottoms[size_t(index)] - _rows[size_t(index)].height;
}

std::pair<int, int> MessageListView::visibleRows() const
{
    const int shown = shownOffset();
    return shownRowsIn(shown, shown + viewport()->height());
}

int MessageListView::rowAt(QPoint pos) const
{
    // The content a pixel row covers, measured from the bottom.
    const int fromBottom = viewport()->height() - pos.y() + shownOffset() - 1;
    const auto [first, last] = shownRowsIn(fromBottom, fromBottom + 1);
    if (first > last || _bottoms[size_t(first)] > fromBottom) {
        return -1;
    }
    return first;
}

QRect MessageListView::rowRect(int index) const
{
    if (index < 0 || index >= int(_rows.size())) {
        return {};
    }
    return QRect(0, topOf(index), viewport()->width(), _rows[size_t(index)].height);
}

const MessageRow* MessageListView::rowLayout(int index) const
{
    if (index < 0 || index >= int(_rows.size())) {
        return nullptr;
    }
    const auto it = _layouts.find(rowId(index));
    return it == _layouts.end() ? nullptr : it->second.get();
}

QWidget* MessageListView::cardWidget(int index, int card) const
{
    if (index < 0 || index >= int(_rows.size())) {
        return nullptr;
    }
    return _cardWidgets.value(cardKey(rowId(index), card)).data();
}

int MessageListView::cardHeight(const QString& messageId, int card, int) const
{
    return _cardHeights.value(cardKey(messageId, card), kEstimatedCardHeight);
}

bool MessageListView::hasCurrentLayout(int index) const
{
    const Row& row = _rows[size_t(index)];
    const auto it = _layouts.find(rowId(index));
    return it != _layouts.end() && it->second->width() == viewport()->width() && it->second->isGrouped() == row.grouped
           && it->second->message() == _messages.at(index);
}

MessageRow* MessageListView::layoutFor(int index)
{
    const Row& row = _rows[size_t(index)];
    const Message& m = _messages.at(index);
    const int width = viewport()->width();
    if (hasCurrentLayout(index)) {
        return _layouts.find(rowId(index))->second.get();
    }
    const QString id = rowId(index);
    auto made = std::make_unique<MessageRow>(m, row.grouped, width, _settings, bodyStyle(), *_pictures,
                                             [this, id](int card, int w) { return cardHeight(id, card, w); });
    ++_layoutsMade;
    if (detail::MessageDocument* body = made->body(); body && !body->imageAddresses().isEmpty()) {
        QPointer<MessageListView> self(this);
        body->onImageLoaded = [self, id] {
            QTimer::singleShot(0, self, [self, id] {
                if (self) {
                    self->invalidateRow(id);
                    self->afterChange();
                }
            });
        };
    }
    MessageRow* raw = made.get();
    _layouts[id] = std::move(made);
    return raw;
}

bool MessageListView::measureRow(int index)
{
    const int h = layoutFor(index)->height();
    Row& row = _rows[size_t(index)];
    row.measured = true;
    return std::exchange(row.height, h) != h;
}

void MessageListView::prepareVisible()
{
    if (_preparing || _rows.empty() || viewport()->width() <= 0) {
        return;
    }
    _preparing = true;
    if (_layoutWidth != viewport()->width()) {
        _layoutWidth = viewport()->width();
        _layouts.clear();
        for (Row& r : _rows) {
            r.measured = false;
        }
    }
    const int vh = viewport()->height();
    for (int pass = 0; pass < 6; ++pass) {
        clampOffset();
        const bool atBottom = isAtBottom();
        const auto [first, last] = rowsIn(_offset - kPrepareMargin, _offset + vh + kPrepareMargin);
        const auto [anchor, anchorLast] = rowsIn(_offset, _offset + 1);
        Q_UNUSED(anchorLast);
        const int anchorDelta = anchor >= 0 && anchor < int(_rows.size()) ? _offset - _bottoms[size_t(anchor)] : 0;
        bool changed = false;
        for (int i = first; i <= last; ++i) {
            changed = measureRow(i) || changed;
        }
        if (!changed) {
            break;
        }
        recomputeBottoms();
        _offset = atBottom ? 0 : _bottoms[size_t(anchor)] + anchorDelta;
    }
    clampOffset();
    _preparing = false;
}

bool MessageListView::layOutNewestScreen()
{
    if (_layoutWidth != viewport()->width() || viewport()->width() <= 0) {
        // A new width lays every row out anew: that is no burst's business.
        _shownNewestId.clear();
        _layingOutNewestId.clear();
        prepareVisible();
        return true;
    }
    if (_layingOutNewestId.isEmpty() || indexOf(_layingOutNewestId) < 0) {
        _layingOutNewestId = rowId(0);
    }
    QElapsedTimer clock;
    clock.start();
    const int vh = viewport()->height();
    bool done = true;
    // Rows measured push the older ones up: the rows of the screen are looked at again.
    for (int pass = 0; pass < 6; ++pass) {
        const int newest = indexOf(_layingOutNewestId);
        const int from = _bottoms[size_t(newest)] - kBottomPadding;
        const auto [first, last] = rowsIn(from, from + vh);
        bool changed = false;
        for (int i = std::max(first, newest); i <= last && i >= 0; ++i) {
            if (hasCurrentLayout(i)) {
                continue;
            }
            if (clock.nsecsElapsed() >= kNewestBudgetMs * 1000000LL) {
                done = false;
                break;
            }
            changed = measureRow(i) || changed;
        }
        if (changed) {
            recomputeBottoms();
        }
        if (!done || !changed) {
            break;
        }
    }
    if (!done) {
        return false;
    }
    // At the bottom the offset is 0 whatever the heights above.
    clampOffset();
    const QString laidOut = std::exchange(_layingOutNewestId, QString());
    _shownNewestId = laidOut == rowId(0) ? QString() : laidOut;
    return true;
}

void MessageListView::layOutAhead()
{
    // While a screen of new rows is being laid out, that has the turns.
    if (!_layingOutNewestId.isEmpty() || !_shownNewestId.isEmpty()) {
        return;
    }
    if (_preparing || _rows.empty() || !isVisible() || _layoutWidth != viewport()->width()) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const int vh = viewport()->height();
    const bool atBottom = isAtBottom();
    const int anchor = rowsIn(_offset, _offset + 1).first;
    const int anchorDelta = _offset - _bottoms[size_t(anchor)];
    bool changed = false;
    // Rows first to last, from the end nearest the screen, noting in `measured` whether a
    // height changed; false once the turn's time is up.
    const auto layOut = [&](int first, int last, bool upwards, bool& measured) {
        for (int n = 0; n <= last - first; ++n) {
            const int i = upwards ? first + n : last - n;
            if (hasCurrentLayout(i)) {
                continue;
            }
            if (clock.nsecsElapsed() >= kIdleBudgetMs * 1000000LL) {
                _ahead.start();
                return false;
            }
            measured = measureRow(i) || measured;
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
        const auto [nearFirst, nearLast] = rowsIn(_offset + vh, _offset + vh + kPrepareMargin);
        inTime = layOut(nearFirst, nearLast, true, measured);
        if (!measured) {
            break;
        }
        changed = true;
        recomputeBottoms();
    }
    if (inTime) {
        const auto [first, last] = _direction > 0 ? rowsIn(_offset + vh, _offset + vh + kAheadMargin)
                                                  : rowsIn(_offset - kAheadMargin, _offset);
        layOut(first, last, _direction > 0, changed);
    }
    if (changed) {
        // Rows measured below the viewport move the rows above them: what is seen stays put.
        recomputeBottoms();
        _offset = atBottom ? 0 : _bottoms[size_t(anchor)] + anchorDelta;
        clampOffset();
        syncScrollBar();
    }
}

void MessageListView::dropFarLayouts()
{
    const int vh = viewport()->height();
    // Rows laid out ahead of the scroll are kept until it turns.
    const int older = _direction > 0 ? std::max(kKeepMargin, kAheadMargin) : kKeepMargin;
    const int newer = _direction < 0 ? std::max(kKeepMargin, kAheadMargin) : kKeepMargin;
    const int shown = shownOffset();
    const auto [first, last] = rowsIn(shown - newer, shown + vh + older);
    for (auto it = _layouts.begin(); it != _layouts.end();) {
        const int i = indexOf(it->first);
        if (i < first || i > last || i < 0) {
            if (_selection.id == it->first) {
                ++it;
                continue;
            }
            it = _layouts.erase(it);
        } else {
            ++it;
        }
    }
}

void MessageListView::syncCards()
{
    QSet<QString> live;
    // Rows whose card heights changed: laid out again once the loop no longer reads them.
    QSet<QString> relayout;
    const int vh = viewport()->height();
    const int shown = shownOffset();
    const auto [first, last] = shownRowsIn(shown - kPrepareMargin, shown + vh + kPrepareMargin);
    bool heightsChanged = false;
    const auto& kinds = messageCardKinds();
    for (int i = first; i <= last && i >= 0; ++i) {
        const MessageRow* row = rowLayout(i);
        if (!row || row->cards().empty()) {
            continue;
        }
        const int top = topOf(i);
        for (size_t k = 0; k < row->cards().size(); ++k) {
            const QString key = cardKey(row->message().id, int(k));
            QPointer<QWidget>& widget = _cardWidgets[key];
            const qulonglong version = qHash(row->message());
            if (widget && widget->property("ostrimCardMessage").toULongLong() != version) {
                // The message changed (an agent card's state, say): the card is built from it anew.
                widget->deleteLater();
                widget = nullptr;
            }
            if (!widget) {
                widget = kinds[size_t(row->cards()[k])].make(_container, row->message(), viewport());
                if (!widget) {
                    _cardWidgets.remove(key);
                    continue;
                }
                widget->setProperty("ostrimCardMessage", version);
                widget->installEventFilter(this);
                widget->show();
            }
            live.insert(key);
            const QRect slot = row->cardRects()[k];
            const int w = std::min(slot.width(), std::max(1, widget->sizeHint().width()));
            const int h = widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
            widget->setGeometry(slot.left(), top + slot.top(), w, slot.height());
            if (h > 0 && _cardHeights.value(key, -1) != h) {
                _cardHeights.insert(key, h);
                relayout.insert(row->message().id);
                heightsChanged = true;
            }
        }
    }
    for (auto it = _cardWidgets.begin(); it != _cardWidgets.end();) {
        if (!live.contains(it.key())) {
            if (it.value()) {
                it.value()->removeEventFilter(this);
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = _cardWidgets.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& id : relayout) {
        _layouts.erase(id);
    }
    if (heightsChanged) {
        prepareVisible();
        // The rows moved: place the cards again (their heights are known now, so this ends).
        syncCards();
    }
}

} // namespace ostrim
