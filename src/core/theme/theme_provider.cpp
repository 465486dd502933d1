/*
 * Maps the stored theme name to a ThemeMode and back, and resolves a mode to dark or light. The
 * notifier reads the name from the preference store when it builds and writes it there on a
 * change. Text or enum values outside the known ones end up as dark.
 */
#include "core/theme/theme_provider.h"

#include "core/settings/prefs_controller.h"

#include "core/theme/app_theme.h"
#include "core/theme/windows_theme.h"

namespace ostrim {

ThemeMode themeModeFromString(const QString& text)
{
    if (text == QLatin1String("light")) {
        return ThemeMode::light;
    }
    if (text == QLatin1String("dark")) {
        return ThemeMode::dark;
    }
    if (text == QLatin1String("system")) {
        return ThemeMode::system;
    }
    return ThemeMode::dark;
}

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::dark: break;
    }
    return QStringLiteral("dark");
}

bool systemPrefersDark()
{
    const int light = win::appsUseLightTheme();
    if (light >= 0) {
        // An unknown answer (-1) falls through to the palette comparison below.
        return light == 0;
    }
    // Qt 6.4 has no colour-scheme hint: a dark platform palette means a dark desktop.
    const QPalette p = AppTheme::platformPalette();
    // Window and text are compared with each other, not with a fixed limit: lightness 30 under
    // text of 240 is dark, equal values are light.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

bool isDarkMode(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light: return false;
    case ThemeMode::dark: return true;
    case ThemeMode::system: return systemPrefersDark();
    }
    return true;
}

PreferenceStore& ThemeModeNotifier::store() const
{
    return _store ? *_store : container().read(prefsProvider.ref()).store();
}

QCoro::Task<ThemeMode> ThemeModeNotifier::buildAsync()
{
    co_return themeModeFromString(store().stringValue(key).value_or(QString()));
}

void ThemeModeNotifier::setThemeMode(ThemeMode mode)
{
    // The write comes first: when it throws, the published mode stays as it was.
    store().set(key, themeModeName(mode));
    setData(mode);
}

ThemeMode ThemeModeNotifier::current() const
{
    const ThemeMode* m = valueOrNull();
    // A state with an error counts as dark even if it still holds a value.
    return m && !state().hasError() ? *m : ThemeMode::dark;
}

} // namespace ostrim
