#pragma once

// The Windows screen reader: the desktop duplication of the output that shows an area,
// copied into memory the caller can read. Plain C++ (Win32 and DXGI inside) so it compiles
// on its own for the Windows syntax check; screen_capture.cpp wraps it.

#include <cstdint>
#include <memory>

namespace ostrim::voice::win {

// 32 bits a pixel, blue first; valid until the next read or until the reader goes.
struct DesktopPicture {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class DesktopDuplication {
public:
    virtual ~DesktopDuplication() = default;
    // The newest picture of the area; false when none could be had this time.
    virtual bool read(DesktopPicture& out) = 0;
};

// The area in desktop pixels; `window` not 0: that window's area, followed as it moves.
// None where the duplication cannot be had (a remote session, an old system).
std::unique_ptr<DesktopDuplication> openDesktopDuplication(int left, int top, int width, int height,
                                                           std::uintptr_t window);

} // namespace ostrim::voice::win
