#pragma once

#include "core/settings/bool_pref_notifier.h"
#include "core/state/container.h"

namespace ostrim {

class CompactGroupingNotifier : public BoolPrefNotifier {
    Q_OBJECT
public:
    explicit CompactGroupingNotifier(PreferenceStore* store = nullptr)
        : BoolPrefNotifier(QStringLiteral("compact_message_grouping"), store)
    {
    }
};

class RememberPanelWidthsNotifier : public BoolPrefNotifier {
    Q_OBJECT
public:
    explicit RememberPanelWidthsNotifier(PreferenceStore* store = nullptr)
        : BoolPrefNotifier(QStringLiteral("remember_panel_widths"), store)
    {
    }
};

inline const state::Provider<CompactGroupingNotifier> compactGroupingProvider{
    [] { return std::make_unique<CompactGroupingNotifier>(); }};
inline const state::Provider<RememberPanelWidthsNotifier> rememberPanelWidthsProvider{
    [] { return std::make_unique<RememberPanelWidthsNotifier>(); }};

} // namespace ostrim
