#pragma once

#include <string>

// The Windows side of the instance lock. Plain C++ so the Win32 code compiles on its own;
// off Windows every function refuses.
namespace ostrim::win {

enum class FileLock { taken, heldByAnother, unavailable };

// Opens `path` (made when missing) without sharing, so that a second open fails for as long
// as the handle lives; the system closes it when the process ends. The handle goes in `handle`.
FileLock lockFile(const std::wstring& path, void** handle);
void unlockFile(void* handle);

} // namespace ostrim::win
