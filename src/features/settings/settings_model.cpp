/*
 * Answers the settings search and describes the sections. A query runs from
 * SectionSpec::matchCount() through each group's visibleMatching() down to SettingSpec::matches(),
 * so a section's count is the sum of what its groups keep. Titles, icons and navigation groups sit
 * in one static table, which metaFor() searches by section.
 */
#include "features/settings/settings_model.h"

namespace ostrim {

// Plain substring search over the label, the description and the keywords, ending at the first
// hit. A typed space counts: "mic " does not find the keyword "mic".
bool SettingSpec::matches(const QString& query) const
{
    if (query.isEmpty()) {
        return true;
    }
    const QString q = query.toLower();
    if (label.toLower().contains(q)) {
        return true;
    }
    if (description && description->toLower().contains(q)) {
        return true;
    }
    return std::any_of(keywords.cbegin(), keywords.cend(), [&q](const QString& k) { return k.toLower().contains(q); });
}

// Returns copies in the group's order. Visibility is asked first, so a hidden setting stays out
// even for an empty query.
std::vector<SettingSpec> SettingsGroupSpec::visibleMatching(const QString& query) const
{
    std::vector<SettingSpec> kept;
    for (const SettingSpec& s : settings) {
        if (s.isVisible() && s.matches(query)) {
            kept.push_back(s);
        }
    }
    return kept;
}

int SectionSpec::matchCount(const QString& query) const
{
    int count = 0;
    for (const SettingsGroupSpec& g : groups) {
        count += int(g.visibleMatching(query).size());
    }
    return count;
}

const QList<SectionMeta>& sectionMetaTable()
{
    using S = SettingsSection;
    using G = SettingsNavGroup;
    static const QList<SectionMeta> table{
        {S::account, "person_outline_rounded", "My Account", "Your sign-in details and how you reach this account.", G::user, false},
        {S::profile, "badge_outlined", "Profile", "How you appear to everyone else.", G::user, false},
        {S::privacy, "shield_outlined", "Privacy & Safety", "Who can reach you, and who cannot.", G::user, false},
        {S::appearance, "palette_outlined", "Appearance", "How Ostrim looks on this machine.", G::app, false},
        {S::accessibility, "accessibility_new_rounded", "Accessibility", "Motion, contrast and timing.", G::app, false},
        {S::textImages, "image_outlined", "Text & Images", "What the message list renders, and how you send.", G::app, false},
        {S::notifications, "notifications_outlined", "Notifications", "What interrupts you, and when.", G::app, false},
        {S::voice, "mic_rounded", "Voice & Video", "Devices, processing and screen share.", G::app, false},
        {S::keybinds, "keyboard_outlined", "Keybinds", "Every shortcut, and what it is bound to.", G::app, false},
        {S::appWindow, "desktop_windows_outlined", "App & Window", "Startup, the tray, and updates.", G::app, true},
        {S::advanced, "tune_rounded", "Advanced", "Diagnostics and the escape hatches.", G::app, false},
    };
    return table;
}

// The result is dereferenced without comparing it to cend(), so every SettingsSection value needs
// a row in the table. The reference stays valid because the table is a constant static.
const SectionMeta& metaFor(SettingsSection section)
{
    const QList<SectionMeta>& table = sectionMetaTable();
    return *std::find_if(table.cbegin(), table.cend(), [section](const SectionMeta& m) { return m.section == section; });
}

} // namespace ostrim
