#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/settings/prefs_controller.h"
#include "core/state/container.h"
#include "features/settings/settings_access.h"

class QWidget;

namespace ostrim {

class SettingsAccess;

// A stored preference of any value type, as far as a row needs it: whether it differs
// from its default, and putting it back.
struct SettingPref {
    QString key;
    std::function<bool(SettingsAccess&)> watchModified;
    std::function<void(PrefsController&)> reset;

    template <PrefValue T>
    static SettingPref of(const Pref<T>& pref);
};

// The view context and the container every callback of the catalogue receives.
using SettingControl = std::function<QWidget*(QWidget* context, state::Container& container)>;
using SettingTap = std::function<void(QWidget* context, state::Container& container)>;
using SettingDescribe = std::function<std::optional<QString>(SettingsAccess& access)>;
using SettingPanel = std::function<QWidget*(QWidget* context, state::Container& container)>;

struct SettingSpec {
    QString id;
    QString icon;
    QString label;
    std::optional<QString> description;
    // Never searched: it may say anything about the current value.
    SettingDescribe describe;
    QStringList keywords;
    SettingControl control;
    SettingTap onTap;
    std::optional<SettingPref> pref;
    bool danger = false;
    std::function<bool()> visible;

    bool isVisible() const { return !visible || visible(); }
    // The query exactly as typed: lower-cased, never trimmed.
    bool matches(const QString& query) const;
};

struct SettingsGroupSpec {
    QString title;
    std::vector<SettingSpec> settings;

    std::vector<SettingSpec> visibleMatching(const QString& query) const;
};

struct SectionSpec {
    // Shown above the groups, only while nothing is searched; never counted.
    std::vector<SettingPanel> panels;
    std::vector<SettingsGroupSpec> groups;

    int matchCount(const QString& query) const;
};

enum class SettingsSection { account, profile, privacy, appearance, accessibility, textImages, notifications, voice, keybinds, appWindow, advanced };

enum class SettingsNavGroup { user, app };

struct SectionMeta {
    SettingsSection section;
    QString icon;
    QString title;
    QString subtitle;
    SettingsNavGroup group;
    bool desktopOnly;
};

// One row per section, in the order of the navigation column.
const QList<SectionMeta>& sectionMetaTable();
const SectionMeta& metaFor(SettingsSection section);

template <PrefValue T>
SettingPref SettingPref::of(const Pref<T>& pref)
{
    return SettingPref{pref.key, [pref](SettingsAccess& access) { return access.prefIsModified(pref); },
                       [pref](PrefsController& controller) { controller.reset(pref); }};
}

} // namespace ostrim
