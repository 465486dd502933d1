/*
 * Keeps one fixed table of card kinds and runs a message's metadata past it, giving back table
 * indexes from which a caller can later build the widgets.
 */
#include "features/messages/presentation/message_cards.h"

#include "features/agent/presentation/agent_card.h"
#include "features/game_room/presentation/cs2_match_card.h"
#include "features/github/presentation/github_event_card.h"

namespace ostrim {

const std::vector<MessageCardKind>& messageCardKinds()
{
    // Built once, on the first call, and constant after that, so the returned reference and the
    // indexes into it stay valid.
    static const std::vector<MessageCardKind> kinds{
        {"github", "GitHub event", &GithubEventCard::canRender,
         [](state::Container& c, const Message& m, QWidget* p) -> QWidget* { return new GithubEventCard(c, m, p); }},
        {"agent", "Agent session", &AgentCard::canRender,
         [](state::Container& c, const Message& m, QWidget* p) -> QWidget* { return new AgentCard(c, m, p); }},
        {"match", "Match", &Cs2MatchCard::canRender,
         [](state::Container& c, const Message& m, QWidget* p) -> QWidget* { return new Cs2MatchCard(c, m, p); }},
    };
    return kinds;
}

std::vector<int> cardsFor(const Message& message)
{
    std::vector<int> cards;
    const auto& kinds = messageCardKinds();
    for (int i = 0; i < int(kinds.size()); ++i) {
        // The loop does not stop at a match: a message that the first and third kinds recognise
        // gives {0, 2}, one that none recognises an empty list.
        if (kinds[size_t(i)].canRender(message.metadata)) {
            cards.push_back(i);
        }
    }
    return cards;
}

} // namespace ostrim
