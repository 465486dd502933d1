/*
 * Reads the light/dark and animation settings from the registry and the system parameters, and
 * recognises the message that announces a change of either. Elsewhere than on Windows, stubs
 * answer unknown or false.
 */
#include "core/theme/windows_theme.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ostrim::win {

int appsUseLightTheme()
{
    DWORD value = 0;
    // In: the room in value; out: the bytes written.
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // A missing entry or one that is not a DWORD ends here too.
    if (status != ERROR_SUCCESS) {
        return -1;
    }
    return value != 0 ? 1 : 0;
}

int clientAreaAnimations()
{
    BOOL enabled = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0)) {
        return -1;
    }
    return enabled ? 1 : 0;
}

bool isAppearanceSettingChange(const void* message)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (!msg || msg->message != WM_SETTINGCHANGE) {
        return false;
    }
    if (msg->wParam == SPI_SETCLIENTAREAANIMATION) {
        return true;
    }
    // For this message lParam is a string naming the changed area and may be null, so it is tested
    // before the comparison.
    const auto* area = reinterpret_cast<const wchar_t*>(msg->lParam);
    return area && lstrcmpW(area, L"ImmersiveColorSet") == 0;
}

} // namespace ostrim::win

#else

namespace ostrim::win {
int appsUseLightTheme() { return -1; }
int clientAreaAnimations() { return -1; }
bool isAppearanceSettingChange(const void*) { return false; }
} // namespace ostrim::win

#endif
