#pragma once

#include <optional>

#include <QString>

#include "core/settings/preference_store.h"
#include "core/state/async_holder.h"
#include "core/state/container.h"

namespace ostrim {

enum class ThemeMode { light, dark, system };

// Exact, case-sensitive: "light", "dark", "system"; anything else (or none) is dark.
ThemeMode themeModeFromString(const QString& text);
QString themeModeName(ThemeMode mode);

// Whether the operating system asks for dark applications (Windows: the personalisation
// flag; elsewhere: the lightness of the platform's window colour).
bool systemPrefersDark();
// Dark for `mode`, with system resolved through systemPrefersDark().
bool isDarkMode(ThemeMode mode);

// The user's theme choice under "theme_mode". Always alive.
class ThemeModeNotifier : public state::AsyncHolder<ThemeMode> {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("theme_mode");

    // `store` nullptr: the store of the container's preferences (prefsProvider), at the moment of use.
    explicit ThemeModeNotifier(PreferenceStore* store = nullptr) : _store(store) {}

    // Writes the mode's name, then publishes it. A failed write throws PreferenceStoreError.
    void setThemeMode(ThemeMode mode);
    // The stored mode, or dark while loading or failed.
    ThemeMode current() const;

protected:
    QCoro::Task<ThemeMode> buildAsync() override;

private:
    PreferenceStore& store() const;
    PreferenceStore* _store;
};

inline const state::Provider<ThemeModeNotifier> themeModeProvider{[] { return std::make_unique<ThemeModeNotifier>(); }};

} // namespace ostrim
