#pragma once

#include <functional>

#include <QString>

#include "core/state/state_holder.h"

namespace ostrim {

// How the GitHub views change the location (router `go`). The application points it at its
// router; until then, or in a view shown outside the application, it does nothing.
using GoToLocation = std::function<void(const QString& location)>;
inline const state::StateProvider<GoToLocation> githubGoProvider{};

} // namespace ostrim
