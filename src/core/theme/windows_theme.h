#pragma once

// The Windows personalisation settings the theme follows. Plain C++ so the Win32 side
// compiles on its own; every function answers "unknown" off Windows.
namespace ostrim::win {

// 1 when "AppsUseLightTheme" asks for light applications, 0 for dark, -1 when unknown.
int appsUseLightTheme();
// 1 when the system plays client-area animations, 0 when it asks for none, -1 when unknown.
int clientAreaAnimations();
// True for a window message (a MSG) that announces a change of the light/dark setting
// (WM_SETTINGCHANGE with "ImmersiveColorSet") or of client-area animations; false off Windows.
bool isAppearanceSettingChange(const void* message);

} // namespace ostrim::win
