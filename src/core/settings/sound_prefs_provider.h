/*
 * Declares the switches for notification and voice sounds as two independent providers, each
 * reading true until its own boolean is stored.
 */
#pragma once

#include "core/settings/bool_pref_notifier.h"
#include "core/state/container.h"

namespace ostrim {

namespace detail {
// The text is the store key: changing it leaves a saved choice under the old one.
inline constexpr char notificationSoundsKey[] = "notification_sounds";
inline constexpr char voiceSoundsKey[] = "voice_sounds";
} // namespace detail

using NotificationSoundsNotifier = KeyedBoolNotifier<detail::notificationSoundsKey>;
using VoiceSoundsNotifier = KeyedBoolNotifier<detail::voiceSoundsKey>;

inline const state::Provider<NotificationSoundsNotifier> notificationSoundsProvider{
    makeBoolNotifier<NotificationSoundsNotifier>};
inline const state::Provider<VoiceSoundsNotifier> voiceSoundsProvider{
    makeBoolNotifier<VoiceSoundsNotifier>};

} // namespace ostrim
