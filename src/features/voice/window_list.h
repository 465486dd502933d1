#pragma once

// The top-level windows a share can show. Plain C++ so the Win32 side compiles on its own
// (window_list_win.cpp); off Windows there are none.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrim::win {

struct TopLevelWindow {
    std::uintptr_t handle = 0; // the window's handle, as its capture needs it
    std::string title;         // UTF-8
};

// Visible, titled application windows in the system's z-order, the own process's left out.
std::vector<TopLevelWindow> listTopLevelWindows();

} // namespace ostrim::win
