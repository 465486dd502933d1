#pragma once

#include <chrono>

#include <QUrl>

#include "core/network/api_client.h"
#include "core/network/build_settings.h"
#include "core/network/realtime_manager.h"
#include "core/state/state_holder.h"

namespace ostrim {

// Where the backend is. The build's addresses by default; tests set the local backend's.
struct Endpoints {
    QUrl apiBaseUrl = BuildSettings::apiBaseUrl();
    QUrl websocketUrl = BuildSettings::websocketUrl();
    QUrl updateFeedUrl = BuildSettings::updateFeedUrl();
    bool operator==(const Endpoints&) const = default;
};

// The time-outs and intervals of the REST and realtime clients. Tests shorten them.
// The defaults are those of the clients themselves.
struct NetworkTimings {
    std::chrono::milliseconds connectTimeout = ApiClientOptions{}.connectTimeout;
    std::chrono::milliseconds receiveTimeout = ApiClientOptions{}.receiveTimeout;
    std::chrono::milliseconds refreshConnectTimeout = ApiClientOptions{}.refreshConnectTimeout;
    std::chrono::milliseconds refreshReceiveTimeout = ApiClientOptions{}.refreshReceiveTimeout;
    std::chrono::milliseconds answerDeadline = ApiClientOptions{}.answerDeadline;
    std::chrono::milliseconds reconnectBase = RealtimeOptions{}.backoffBase;
    std::chrono::milliseconds reconnectCap = RealtimeOptions{}.backoffCap;
    std::chrono::milliseconds heartbeatInterval = RealtimeOptions{}.heartbeatInterval;
    std::chrono::milliseconds heartbeatReplyTimeout = RealtimeOptions{}.heartbeatReplyTimeout;
    bool operator==(const NetworkTimings&) const = default;
};

inline const state::StateProvider<Endpoints> endpointsProvider{[](auto&) { return Endpoints{}; }};
inline const state::StateProvider<NetworkTimings> networkTimingsProvider{[](auto&) { return NetworkTimings{}; }};

} // namespace ostrim
