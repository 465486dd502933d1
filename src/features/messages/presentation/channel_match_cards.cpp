/*
 * Keeps a section of match cards in step with the channel's messages. Each change of the watched
 * list runs refresh(), which picks the messages to show, reuses the cards it already has by
 * message id, and lays the flow out again only when the order differs. _cards finds a card by id
 * and _order gives the sequence on screen; both are replaced together and hold the same ids.
 */
#include "features/messages/presentation/channel_match_cards.h"

#include <QVBoxLayout>

#include "features/game_room/presentation/cs2_match_card.h"
#include "features/game_room/presentation/game_layout.h"
#include "features/messages/messages_notifier.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/line_text.h"
#include "core/theme/halvo_colors.h"

namespace ostrim {

ChannelMatchCards::ChannelMatchCards(state::Container& container, QString channelId, QWidget* parent)
    : QWidget(parent), _container(container), _channelId(std::move(channelId))
{
    setObjectName(QStringLiteral("channelMatchCards"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _box = new QWidget;
    outer->addWidget(_box);
    auto* column = new QVBoxLayout(_box);
    column->setContentsMargins(16, 2, 16, 14);
    column->setSpacing(8);
    auto* caption = new detail::LineText(QStringLiteral("MATCHES"), game::captionFont(10), Tint::of(&HalvoColors::textMuted));
    column->addWidget(caption);
    auto* cards = new QWidget;
    _flow = new FlowLayout(cards, 12, 12);
    _flow->setItemsFillLine(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    cards->setSizePolicy(policy);
    column->addWidget(cards);
    _watch = container.watch(messagesProvider(_channelId), [this] { refresh(); });
    // Run once by hand so that messages already loaded show at once; it needs _box and _flow, so
    // it comes last.
    refresh();
}

QList<Cs2MatchCard*> ChannelMatchCards::cards() const
{
    QList<Cs2MatchCard*> out;
    // Walks _order because a QHash has no order of its own.
    for (const QString& id : _order) {
        out.append(_cards.value(id));
    }
    return out;
}

void ChannelMatchCards::refresh()
{
    const MessageList* messages = _container.read(messagesProvider(_channelId)).valueOrNull();
    // Newest first, as the list holds them; the live ones go before the finished.
    QList<const Message*> live;
    // These point into the provider's own list, so they must not be kept beyond this call.
    QList<const Message*> over;
    if (messages) {
        for (const Message& m : *messages) {
            // canRender() is asked first because the next line dereferences the metadata.
            if (Cs2MatchCard::canRender(m.metadata) && !m.isSending && !m.isFailed) {
                (MatchCardModel::fromMetadata(*m.metadata).live ? live : over).append(&m);
            }
        }
    }
    // With one live match and kShown finished ones, the live one leads and the last finished one
    // is cut.
    const QList<const Message*> shown = (live + over).mid(0, kShown);

    QStringList order;
    QHash<QString, Cs2MatchCard*> kept;
    for (const Message* m : shown) {
        // One card per id: a second pass would find the card already taken, build another and
        // overwrite the first in kept.
        if (order.contains(m->id)) {
            continue;
        }
        Cs2MatchCard* card = _cards.take(m->id);
        if (!card) {
            card = new Cs2MatchCard(_container, *m);
            card->setFixedWidth(kCardWidth);
            // As tall as the tallest card beside it.
            card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        } else {
            card->setMessage(*m);
        }
        order.append(m->id);
        kept.insert(m->id, card);
    }
    // Reused cards were taken out above, so what remains belongs to messages no longer shown.
    // Their ids are missing from the new order, which therefore differs and has the flow refilled
    // below.
    for (Cs2MatchCard* gone : std::as_const(_cards)) {
        delete gone;
    }
    _cards = kept;
    if (order != _order) {
        // Taken out and put back in the new order: the cards themselves stay.
        while (QLayoutItem* item = _flow->takeAt(0)) {
            // Deleting a layout item does not delete its widget.
            delete item;
        }
        for (const QString& id : std::as_const(order)) {
            _flow->addWidget(_cards.value(id));
        }
        _order = order;
    }
    // The caption and the margins are inside _box, so hiding it leaves no empty section behind.
    _box->setVisible(!_order.isEmpty());
}

} // namespace ostrim
