/*
 * Uses the handle's share mode as the lock: an open that shares nothing succeeds for one holder,
 * and closing the handle releases it. Off Windows, lockFile reports unavailable and unlockFile
 * does nothing.
 */
#include "core/platform/instance_lock_win.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ostrim::win {

FileLock lockFile(const std::wstring& path, void** handle)
{
    *handle = nullptr;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Only a sharing violation points to a holder; a missing folder, say, gives unavailable.
        return GetLastError() == ERROR_SHARING_VIOLATION ? FileLock::heldByAnother : FileLock::unavailable;
    }
    *handle = h;
    return FileLock::taken;
}

void unlockFile(void* handle)
{
    if (handle) {
        CloseHandle(static_cast<HANDLE>(handle));
    }
}

} // namespace ostrim::win

#else

namespace ostrim::win {

FileLock lockFile(const std::wstring&, void** handle)
{
    *handle = nullptr;
    return FileLock::unavailable;
}

void unlockFile(void*) {}

} // namespace ostrim::win

#endif
