#pragma once

// Reads what a screen or a window shows, straight from the platform, on the thread that uses
// it: on X11 the server's shared-memory image (MIT-SHM), on Windows the desktop duplication.
// Where neither serves, none is made and the caller grabs through Qt instead.

#include <memory>

#include <QImage>
#include <QRect>

namespace ostrim::voice {

class ScreenReader {
public:
    virtual ~ScreenReader() = default;
    // The current picture, in the reader's own memory: valid until the next read or until
    // the reader goes. Null when this read failed.
    virtual QImage read() = 0;
};

// `area` in the platform's pixels; `window` not 0: that window alone. Call on the thread that
// reads. None where the platform cannot serve it.
std::unique_ptr<ScreenReader> openScreenReader(QRect area, quintptr window);

} // namespace ostrim::voice
