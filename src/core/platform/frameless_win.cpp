/*
 * Makes the client area cover a whole window that the system still sees as sizable and captioned.
 * Applying the styles ends with a frame change, which makes Windows send WM_NCCALCSIZE, and the
 * message handler answers that by keeping the proposed rectangle as client area. Hit tests go
 * through the same handler, which tries the borders first and asks the caller's test about the
 * rest. Off Windows both functions are stubs, and the handler reports messages as unanswered.
 */
#include "core/platform/frameless_win.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dwmapi.h>
#include <windowsx.h>

namespace ostrim::win {

namespace {

bool isMaximized(HWND hwnd)
{
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement needs the length beforehand; a failed call counts as not maximised.
    placement.length = sizeof(placement);
    return GetWindowPlacement(hwnd, &placement) && placement.showCmd == SW_SHOWMAXIMIZED;
}

} // namespace

void applyFramelessStyle(void* windowHandle)
{
    HWND hwnd = static_cast<HWND>(windowHandle);
    if (!hwnd) {
        return;
    }
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    SetWindowLongPtrW(hwnd, GWL_STYLE,
                      (style & ~LONG_PTR(WS_POPUP)) | WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
                          | WS_MAXIMIZEBOX);
    // One pixel of frame kept by the compositor brings the drop shadow back.
    const MARGINS shadow{0, 0, 1, 0};
    DwmExtendFrameIntoClientArea(hwnd, &shadow);
    // The new styles reach the cached frame only with SWP_FRAMECHANGED; the other flags make the
    // zero position and size ignored.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool handleFramelessMessage(void* message, std::intptr_t* result, int borderPixels, FrameAreaTest test, void* context)
{
    MSG* msg = static_cast<MSG*>(message);
    if (!msg || !result) {
        return false;
    }
    HWND hwnd = msg->hwnd;
    switch (msg->message) {
    case WM_NCCALCSIZE: {
        // Only the TRUE form carries NCCALCSIZE_PARAMS; the other passes a plain RECT.
        if (msg->wParam != TRUE) {
            return false;
        }
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(msg->lParam);
        if (isMaximized(hwnd)) {
            // A maximised window is placed beyond the monitor by its frame width: keep the
            // client area inside the work area.
            if (HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)) {
                MONITORINFO info{};
                info.cbSize = sizeof(info);
                if (GetMonitorInfoW(monitor, &info)) {
                    params->rgrc[0] = info.rcWork;
                }
            }
        }
        *result = 0;
        return true;
    }
    case WM_NCHITTEST: {
        RECT window{};
        if (!GetWindowRect(hwnd, &window)) {
            return false;
        }
        // The macros keep the sign: left of the primary monitor, a screen x of -1500 in a window
        // at -1600 gives 100.
        const int x = GET_X_LPARAM(msg->lParam) - window.left;
        const int y = GET_Y_LPARAM(msg->lParam) - window.top;
        const int width = window.right - window.left;
        const int height = window.bottom - window.top;
        if (!isMaximized(hwnd)) {
            const bool left = x < borderPixels;
            const bool right = x >= width - borderPixels;
            const bool top = y < borderPixels;
            const bool bottom = y >= height - borderPixels;
            // Corners go first, since a corner point also passes two side tests. With a border of
            // 6 and a width of 800, x from 0 to 5 is left and from 794 to 799 right.
            if (top && left) {
                *result = HTTOPLEFT;
            } else if (top && right) {
                *result = HTTOPRIGHT;
            } else if (bottom && left) {
                *result = HTBOTTOMLEFT;
            } else if (bottom && right) {
                *result = HTBOTTOMRIGHT;
            } else if (left) {
                *result = HTLEFT;
            } else if (right) {
                *result = HTRIGHT;
            } else if (top) {
                *result = HTTOP;
            } else if (bottom) {
                *result = HTBOTTOM;
            } else {
                *result = 0;
            }
            if (*result != 0) {
                return true;
            }
        }
        *result = test && test(context, x, y) == FrameArea::dragArea ? HTCAPTION : HTCLIENT;
        return true;
    }
    default:
        return false;
    }
}

} // namespace ostrim::win

#else

namespace ostrim::win {
void applyFramelessStyle(void*) {}
bool handleFramelessMessage(void*, std::intptr_t*, int, FrameAreaTest, void*) { return false; }
} // namespace ostrim::win

#endif
