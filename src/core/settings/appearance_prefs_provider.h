/*
 * Gives two appearance switches a store key, a notifier type and a provider each, both reading
 * true until a boolean is stored.
 */
#pragma once

#include "core/settings/bool_pref_notifier.h"
#include "core/state/container.h"

namespace ostrim {

namespace detail {
// The array itself is the template argument of its notifier; being inline, it has one address, and
// so names one type, in every translation unit.
inline constexpr char compactGroupingKey[] = "compact_message_grouping";
inline constexpr char rememberPanelWidthsKey[] = "remember_panel_widths";
} // namespace detail

using CompactGroupingNotifier = KeyedBoolNotifier<detail::compactGroupingKey>;
using RememberPanelWidthsNotifier = KeyedBoolNotifier<detail::rememberPanelWidthsKey>;

inline const state::Provider<CompactGroupingNotifier> compactGroupingProvider{
    makeBoolNotifier<CompactGroupingNotifier>};
inline const state::Provider<RememberPanelWidthsNotifier> rememberPanelWidthsProvider{
    makeBoolNotifier<RememberPanelWidthsNotifier>};

} // namespace ostrim
