/*
 * Opens the engine with dlopen after the optional preload library, then looks up the four entry
 * points by name with dlsym. Failures come back as text, and an empty string means success.
 */
#include "core/voice_room/engine_library.h"

#ifndef _WIN32
#include <dlfcn.h>

namespace ostrim::voice::native {

namespace {

std::string lastError()
{
    // dlerror clears the error it returns and gives null when there is none, so it is read once
    // and null gets a fallback text.
    const char* error = dlerror();
    return error ? error : "unknown error";
}

} // namespace

std::string loadEngineLibrary(const std::string& libraryPath, const std::string& preloadPath, EngineEntryPoints& out)
{
    if (!preloadPath.empty() && !dlopen(preloadPath.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
        return lastError();
    }
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return lastError();
    }
    // The library stays loaded for the rest of the process: the engine's threads run in it.
    out.initialize = reinterpret_cast<InitializeFn>(dlsym(library, "livekit_ffi_initialize"));
    out.request = reinterpret_cast<RequestFn>(dlsym(library, "livekit_ffi_request"));
    out.dropHandle = reinterpret_cast<DropHandleFn>(dlsym(library, "livekit_ffi_drop_handle"));
    out.dispose = reinterpret_cast<DisposeFn>(dlsym(library, "livekit_ffi_dispose"));
    if (!out.initialize || !out.request || !out.dropHandle || !out.dispose) {
        // One missing name empties all four, so the caller never holds a half-filled table.
        out = {};
        return "the library has no voice engine entry points";
    }
    return {};
}

} // namespace ostrim::voice::native
#endif
