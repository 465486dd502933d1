#pragma once

#include <QMap>
#include <QString>

#include "core/network/realtime_manager.h"
#include "core/state/state_holder.h"

namespace ostrim {

// User id to the game that user plays now, as the backend announces it on the signed-in
// user's topic and on every topic of the user's servers. It starts empty for each signed-in
// user (a game started before is missing until its next announcement) and follows the list
// as it changes: a server that joins it is heard without a restart, one that leaves it is
// left at once.
using GameActivityMap = QMap<QString, QString>;

class GameActivityNotifier : public state::StateHolder<GameActivityMap> {
protected:
    void build() override;

private:
    void _onEvent(const RealtimeMessage& message);
};

inline const state::Provider<GameActivityNotifier> gameActivityProvider{
    [] { return std::make_unique<GameActivityNotifier>(); }};

} // namespace ostrim
