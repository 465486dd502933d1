#pragma once

#include <memory>

#include "core/state/state_holder.h"
#include "core/voice_room/media_devices.h"

namespace ostrim {

// The system's devices, through the media library (loaded when this is first read). Where
// that library cannot be had, every call fails with its reason.
std::shared_ptr<MediaDevices> systemMediaDevices();

inline const state::StateProvider<std::shared_ptr<MediaDevices>> mediaDevicesProvider{
    [](auto&) { return systemMediaDevices(); }};

} // namespace ostrim
