#pragma once

#include <cstdint>

// The Win32 side of the window without a system title bar. Plain C++, so this compiles on
// its own; off Windows every function does nothing.
namespace ostrim::win {

// Where a point of the window lies, as the title bar sees it.
enum class FrameArea { client, dragArea };
// Asked for a point in physical pixels from the window's top-left corner.
using FrameAreaTest = FrameArea (*)(void* context, int x, int y);

// Gives the window the frame styles that keep the resize borders, Snap, the minimise and
// maximise animations and the shadow, while the application draws the caption itself.
void applyFramelessStyle(void* windowHandle);

// Answers the frame messages of such a window: no non-client area (WM_NCCALCSIZE, kept
// inside the monitor's work area while maximised), and the hit test (WM_NCHITTEST) that
// gives the resize borders while not maximised and the caption for the drag area, so the
// system moves, snaps and maximises on a double click. True when `message` (an MSG) was
// answered; `result` then holds the answer.
bool handleFramelessMessage(void* message, std::intptr_t* result, int borderPixels, FrameAreaTest test, void* context);

} // namespace ostrim::win
