/*
 * Loads the engine with LoadLibraryExW and fills the four entry points through GetProcAddress. The
 * UTF-8 path is widened first, and a failed load is reported as the system's own text for the
 * error code.
 */
#include "core/voice_room/engine_library.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ostrim::voice::native {

namespace {

std::wstring widen(const std::string& utf8)
{
    if (utf8.empty()) {
        return {};
    }
    // The first call only measures. The length is passed explicitly, so no terminating null is
    // counted and the string gets exactly the characters converted by the second call.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string lastError()
{
    // Read before any other system call can replace the code.
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // FormatMessageA allocates the buffer itself, so it is copied here and freed with LocalFree. A
    // code without a system text, say 12345, becomes "error 12345".
    std::string message = length && text ? std::string(text, length) : "error " + std::to_string(code);
    if (text) {
        LocalFree(text);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

template <class F>
F entry(HMODULE module, const char* name)
{
    // The step through void* avoids the warning about casting between unrelated function pointer
    // types.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

// The path has to be a full one, because LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR takes the folder from
// it.
std::string loadEngineLibrary(const std::string& libraryPath, const std::string& preloadPath, EngineEntryPoints& out)
{
    // The Windows build of the engine imports system libraries only; nothing to preload.
    (void)preloadPath;
    // Search the library's own folder for what it depends on, not the working directory.
    HMODULE module = LoadLibraryExW(widen(libraryPath).c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) {
        return lastError();
    }
    out.initialize = entry<InitializeFn>(module, "livekit_ffi_initialize");
    out.request = entry<RequestFn>(module, "livekit_ffi_request");
    out.dropHandle = entry<DropHandleFn>(module, "livekit_ffi_drop_handle");
    out.dispose = entry<DisposeFn>(module, "livekit_ffi_dispose");
    if (!out.initialize || !out.request || !out.dropHandle || !out.dispose) {
        out = {};
        return "the library has no voice engine entry points";
    }
    return {};
}

} // namespace ostrim::voice::native
#endif
