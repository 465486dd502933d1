/*
 * Provides one stored switch, true by default, through the keyed boolean notifier; its key is part
 * of the saved format.
 */
#pragma once

#include "core/settings/bool_pref_notifier.h"
#include "core/state/container.h"

namespace ostrim {

namespace detail {
inline constexpr char closeToTrayKey[] = "close_to_tray";
} // namespace detail

using CloseToTrayNotifier = KeyedBoolNotifier<detail::closeToTrayKey>;

inline const state::Provider<CloseToTrayNotifier> closeToTrayProvider{
    makeBoolNotifier<CloseToTrayNotifier>};

} // namespace ostrim
