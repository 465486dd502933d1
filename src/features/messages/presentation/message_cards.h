#pragma once

#include <optional>
#include <vector>

#include <QJsonObject>

#include "core/state/container.h"
#include "shared/models/message.h"

class QWidget;

namespace ostrim {

// A card a message row shows for metadata that the card recognises: its test, and how to
// build its widget (the list builds one only while its row is on screen and may destroy it
// at any time; cards keep their state elsewhere).
struct MessageCardKind {
    const char* name;
    // What a reader calls a card of this kind until the card names itself.
    const char* label;
    bool (*canRender)(const std::optional<QJsonObject>& metadata);
    QWidget* (*make)(state::Container& container, const Message& message, QWidget* parent);
};

// In the order they are asked: the GitHub event card, the agent card, the match card.
const std::vector<MessageCardKind>& messageCardKinds();

// The indexes into messageCardKinds() of the cards this message shows.
std::vector<int> cardsFor(const Message& message);

} // namespace ostrim
