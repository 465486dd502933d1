#pragma once

#include <chrono>

#include <QUrl>

#include "core/network/build_settings.h"
#include "core/state/state_holder.h"

namespace ostrim {

// Where the backend is. The build's addresses by default; tests set the local backend's.
struct Endpoints {
    QUrl apiBaseUrl = BuildSettings::apiBaseUrl();
    QUrl websocketUrl = BuildSettings::websocketUrl();
    bool operator==(const Endpoints&) const = default;
};

// The time-outs and intervals of the REST and realtime clients. Tests shorten them.
struct NetworkTimings {
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds receiveTimeout{30000};
    std::chrono::milliseconds refreshConnectTimeout{5000};
    std::chrono::milliseconds refreshReceiveTimeout{5000};
    std::chrono::milliseconds reconnectBase{1000};
    std::chrono::milliseconds reconnectCap{30000};
    std::chrono::milliseconds heartbeatInterval{30000};
    bool operator==(const NetworkTimings&) const = default;
};

inline const state::StateProvider<Endpoints> endpointsProvider{[](auto&) { return Endpoints{}; }};
inline const state::StateProvider<NetworkTimings> networkTimingsProvider{[](auto&) { return NetworkTimings{}; }};

} // namespace ostrim
