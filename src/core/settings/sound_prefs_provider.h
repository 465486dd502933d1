#pragma once

#include "core/settings/bool_pref_notifier.h"
#include "core/state/container.h"

namespace ostrim {

class NotificationSoundsNotifier : public BoolPrefNotifier {
    Q_OBJECT
public:
    explicit NotificationSoundsNotifier(PreferenceStore* store = nullptr)
        : BoolPrefNotifier(QStringLiteral("notification_sounds"), store)
    {
    }
};

class VoiceSoundsNotifier : public BoolPrefNotifier {
    Q_OBJECT
public:
    explicit VoiceSoundsNotifier(PreferenceStore* store = nullptr) : BoolPrefNotifier(QStringLiteral("voice_sounds"), store)
    {
    }
};

inline const state::Provider<NotificationSoundsNotifier> notificationSoundsProvider{
    [] { return std::make_unique<NotificationSoundsNotifier>(); }};
inline const state::Provider<VoiceSoundsNotifier> voiceSoundsProvider{
    [] { return std::make_unique<VoiceSoundsNotifier>(); }};

} // namespace ostrim
