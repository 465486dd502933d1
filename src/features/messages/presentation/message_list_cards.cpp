/*
 * Keeps a live widget for each card of the rows near the screen, in step with the layout and the
 * scroll position. A call to sync finds those rows, makes or rebuilds their widgets, places them,
 * measures them and drops the widgets that no row claimed. Widgets and heights share one key, but
 * a height stays when its widget goes, so a row scrolled back into view can be laid out at its
 * real size. When a height changed, the caller has to lay the rows out and sync again, since the
 * slots used were those of the old layout.
 */
#include "features/messages/presentation/message_list_cards.h"

#include <QSet>

#include <algorithm>

#include "features/messages/presentation/message_cards.h"
#include "features/messages/presentation/message_list_layout.h"
#include "features/messages/presentation/message_list_rows.h"
#include "features/messages/presentation/message_list_scrolling.h"

namespace ostrim::detail {

namespace {

QString cardKey(const QString& messageId, int card) { return messageId + QLatin1Char('/') + QString::number(card); }

} // namespace

MessageListCards::MessageListCards(state::Container& container, MessageListRows& rows, const MessageListScroll& scroll,
                                   QWidget& viewport, QObject& filter)
    : _container(container), _rows(rows), _scroll(scroll), _viewport(viewport), _filter(filter)
{ }

void MessageListCards::clear()
{
    // A widget already destroyed elsewhere has left a null pointer here, and deleting null does
    // nothing.
    for (const QPointer<QWidget>& w : std::as_const(_widgets)) {
        delete w.data();
    }
    _widgets.clear();
}

int MessageListCards::height(const QString& messageId, int card) const
{
    return _heights.value(cardKey(messageId, card), kEstimatedHeight);
}

QWidget* MessageListCards::widget(int index, int card) const
{
    if (index < 0 || index >= _rows.count()) {
        return nullptr;
    }
    return _widgets.value(cardKey(_rows.id(index), card)).data();
}

bool MessageListCards::sync()
{
    QSet<QString> live;
    // Rows whose card heights changed: laid out again once the loop no longer reads them.
    QSet<QString> relayout;
    const int vh = _viewport.height();
    const int shown = _scroll.shownOffset();
    const int margin = MessageListLayout::kPrepareMargin;
    const auto [first, last] = _scroll.shownRowsIn(shown - margin, shown + vh + margin);
    bool heightsChanged = false;
    const auto& kinds = messageCardKinds();
    for (int i = first; i <= last && i >= 0; ++i) {
        const MessageRow* row = _rows.layout(i);
        if (!row || row->cards().empty()) {
            continue;
        }
        const int top = _scroll.topOf(i);
        for (size_t k = 0; k < row->cards().size(); ++k) {
            const QString key = cardKey(row->message().id, int(k));
            QPointer<QWidget>& widget = _widgets[key];
            // The hash of the whole message stands for its version and is kept on the widget, so a
            // later sync can tell whether the card was made from the same content.
            const qulonglong version = qHash(row->message());
            if (widget && widget->property("ostrimCardMessage").toULongLong() != version) {
                // The message changed (an agent card's state, say): the card is built from it anew.
                widget->deleteLater();
                // deleteLater leaves the old widget alive for now, so the pointer is cleared by
                // hand; otherwise the test below would keep it.
                widget = nullptr;
            }
            if (!widget) {
                widget = kinds[size_t(row->cards()[k])].make(_container, row->message(), &_viewport);
                // The lookup above has already added an entry for the key; it is taken out again
                // so that count() does not include a card without a widget.
                if (!widget) {
                    _widgets.remove(key);
                    continue;
                }
                widget->setProperty("ostrimCardMessage", version);
                widget->installEventFilter(&_filter);
                widget->show();
            }
            live.insert(key);
            const QRect slot = row->cardRects()[k];
            // The card takes its preferred width within the slot: in a slot of 400, a hint of 500
            // gives 400 and one of 300 gives 300. A hint of 0 or less gives 1.
            const int w = std::min(slot.width(), std::max(1, widget->sizeHint().width()));
            const int h = widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
            widget->setGeometry(slot.left(), top + slot.top(), w, slot.height());
            // The default of -1 makes a first measurement count as a change, even one equal to the
            // estimate. A card measured at 90 is stored, and height() answers 90 instead of 120
            // from then on.
            if (h > 0 && _heights.value(key, -1) != h) {
                _heights.insert(key, h);
                relayout.insert(row->message().id);
                heightsChanged = true;
            }
        }
    }
    for (auto it = _widgets.begin(); it != _widgets.end();) {
        if (!live.contains(it.key())) {
            if (it.value()) {
                // The filter comes off first, so hiding the widget and its later destruction do
                // not reach it.
                it.value()->removeEventFilter(&_filter);
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = _widgets.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& id : relayout) {
        _rows.forgetLayout(id);
    }
    return heightsChanged;
}

} // namespace ostrim::detail
