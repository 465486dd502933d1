/*
 * Lists the windows a user can pick for a share. The system hands each top-level window to a
 * callback, which filters it and appends its handle and UTF-8 title to a vector owned by the
 * listing function. Elsewhere than on Windows the same function returns an empty list, so callers
 * need no platform check.
 */
#include "features/voice/window_list.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dwmapi.h>

namespace ostrim::win {

namespace {

std::string narrow(const std::wstring& wide)
{
    // WideCharToMultiByte treats a zero length as an error, so empty text is answered here.
    if (wide.empty()) {
        return {};
    }
    // The first call only measures, the second fills. The explicit length keeps a terminator out
    // of the count: a lone "é" measures 2.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// What a user would call a window: shown, not a tool palette, not owned by another window,
// not hidden by the compositor (suspended store apps), with a title.
bool isShareable(HWND window)
{
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) {
        return false;
    }
    if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) {
        return false;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == GetCurrentProcessId()) {
        return false;
    }
    BOOL cloaked = FALSE;
    // A failed query counts as not cloaked, so the window stays in the list.
    if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) && cloaked) {
        return false;
    }
    return GetWindowTextLengthW(window) > 0;
}

BOOL CALLBACK collect(HWND window, LPARAM param)
{
    auto* out = reinterpret_cast<std::vector<TopLevelWindow>*>(param);
    if (isShareable(window)) {
        const int length = GetWindowTextLengthW(window);
        // One extra character for the terminator GetWindowTextW writes. The title can change after
        // it was measured, so the string is then cut to what was really copied.
        std::wstring title(std::size_t(length) + 1, L'\0');
        const int copied = GetWindowTextW(window, title.data(), length + 1);
        title.resize(std::size_t(copied > 0 ? copied : 0));
        out->push_back({reinterpret_cast<std::uintptr_t>(window), narrow(title)});
    }
    // FALSE would end the enumeration, so rejected windows return TRUE as well.
    return TRUE;
}

} // namespace

std::vector<TopLevelWindow> listTopLevelWindows()
{
    std::vector<TopLevelWindow> windows;
    // EnumWindows returns only after the last callback, so the pointer to the local vector stays
    // valid throughout.
    EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

} // namespace ostrim::win

#else

namespace ostrim::win {
std::vector<TopLevelWindow> listTopLevelWindows() { return {}; }
} // namespace ostrim::win

#endif
