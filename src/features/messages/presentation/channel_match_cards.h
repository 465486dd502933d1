#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

class Cs2MatchCard;
class FlowLayout;

// The match cards posted to a game channel, shown in its game room: the live matches first,
// then the latest finished ones, at most kShown. Each card stays the same widget while its
// match goes on: the message replaced by the backend redraws it in place. It takes no room
// while the channel has no match.
class ChannelMatchCards : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShown = 4;
    static constexpr int kCardWidth = 380;

    ChannelMatchCards(state::Container& container, QString channelId, QWidget* parent = nullptr);

    // The cards in the order shown.
    QList<Cs2MatchCard*> cards() const;

private:
    void refresh();

    state::Container& _container;
    QString _channelId;
    QWidget* _box;
    FlowLayout* _flow;
    QStringList _order;                   // message ids, as shown
    QHash<QString, Cs2MatchCard*> _cards; // by message id
    state::Watch _watch;
};

} // namespace ostrim
