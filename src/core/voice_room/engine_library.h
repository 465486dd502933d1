#pragma once

// Loads the voice engine's native library and finds its four C entry points. Plain C++
// so the Windows side compiles on its own (engine_library_win.cpp); the other platforms
// are in engine_library_posix.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrim::voice::native {

using EventCallback = void (*)(const std::uint8_t* data, std::size_t length);
using InitializeFn = void (*)(EventCallback callback, bool captureLogs, const char* sdk, const char* sdkVersion);
// Returns the handle that owns the response bytes; dropping it frees them.
using RequestFn = std::uint64_t (*)(const std::uint8_t* data, std::size_t length, const std::uint8_t** response,
                                    std::size_t* responseLength);
using DropHandleFn = bool (*)(std::uint64_t handle);
using DisposeFn = void (*)();

struct EngineEntryPoints {
    InitializeFn initialize = nullptr;
    RequestFn request = nullptr;
    DropHandleFn dropHandle = nullptr;
    DisposeFn dispose = nullptr;
};

// Loads `libraryPath` (UTF-8). `preloadPath`, when not empty, is loaded first with its
// symbols global (the stubs the engine's add-on imports need off Node). Empty on success,
// else why it failed.
std::string loadEngineLibrary(const std::string& libraryPath, const std::string& preloadPath, EngineEntryPoints& out);

} // namespace ostrim::voice::native
