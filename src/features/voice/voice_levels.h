#pragma once

#include <QSet>
#include <QString>

#include "core/state/state_holder.h"

namespace ostrim {

// The own microphone level, 0.0 to 1.0 after decay; 0.0 while idle.
inline const state::StateProvider<double> voiceAudioLevelProvider{[](auto&) { return 0.0; }};

// The user ids the voice room reports as speaking now; empty while idle.
inline const state::StateProvider<QSet<QString>> activeSpeakersProvider{[](auto&) { return QSet<QString>{}; }};

} // namespace ostrim
