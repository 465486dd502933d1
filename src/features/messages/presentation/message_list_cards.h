#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim::detail {

class MessageListRows;
class MessageListScroll;

// The cards of the rows on screen (a pull request, an agent's task) are the list's only
// widgets: one per card of a row near what is shown, made from its message, placed on the
// row and destroyed when the row leaves. Their measured heights outlive the widgets.
class MessageListCards {
public:
    // A card's height until its widget has been measured.
    static constexpr int kEstimatedHeight = 120;

    // The widgets are made on `viewport`; `filter` watches them for layout requests.
    MessageListCards(state::Container& container, MessageListRows& rows, const MessageListScroll& scroll, QWidget& viewport,
                     QObject& filter);
    ~MessageListCards() { clear(); }
    MessageListCards(const MessageListCards&) = delete;
    MessageListCards& operator=(const MessageListCards&) = delete;

    int height(const QString& messageId, int card) const;
    // The card widgets that exist now, and the one of a row's card.
    int count() const { return int(_widgets.size()); }
    QWidget* widget(int index, int card) const;
    // Makes, places and drops the widgets for the rows shown now. Whether a card's height
    // changed: the layouts of its row are dropped then, and the rows must be laid out again.
    bool sync();
    // Every card widget goes at once (the list is being destroyed).
    void clear();

private:
    state::Container& _container;
    MessageListRows& _rows;
    const MessageListScroll& _scroll;
    QWidget& _viewport;
    QObject& _filter;
    // Keyed "<message id>/<card>".
    QHash<QString, QPointer<QWidget>> _widgets;
    QHash<QString, int> _heights;
};

} // namespace ostrim::detail
