#pragma once

#include "core/settings/bool_pref_notifier.h"
#include "core/state/container.h"

namespace ostrim {

class CloseToTrayNotifier : public BoolPrefNotifier {
    Q_OBJECT
public:
    explicit CloseToTrayNotifier(PreferenceStore* store = nullptr) : BoolPrefNotifier(QStringLiteral("close_to_tray"), store)
    {
    }
};

inline const state::Provider<CloseToTrayNotifier> closeToTrayProvider{
    [] { return std::make_unique<CloseToTrayNotifier>(); }};

} // namespace ostrim
