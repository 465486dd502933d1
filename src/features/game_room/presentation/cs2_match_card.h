#pragma once

#include <optional>

#include <QJsonObject>
#include <QWidget>

#include "core/state/container.h"
#include "features/game_room/match_card_model.h"
#include "shared/models/message.h"

class QVBoxLayout;

namespace ostrim {

// The card of a message about a member's CS2 match: live with the round and scores, or
// the result once the status is "over". It holds no state of its own: the message list
// may build and destroy it at any time, and gives it the replaced message when the
// match moves on.
class Cs2MatchCard : public QWidget {
    Q_OBJECT
public:
    // True when the metadata's "kind" is exactly "cs2_match".
    static bool canRender(const std::optional<QJsonObject>& metadata);

    Cs2MatchCard(state::Container& container, const Message& message, QWidget* parent = nullptr);

    void setMessage(const Message& message);
    const MatchCardModel& model() const { return _model; }

    static constexpr int maxWidth = 420;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    MatchCardModel _model;
    QWidget* _content = nullptr;
    QVBoxLayout* _layout;
};

} // namespace ostrim
