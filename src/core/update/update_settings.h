#pragma once

#include <chrono>

#include <QUrl>

#include "core/network/build_settings.h"
#include "core/network/network_config.h"
#include "core/state/state_holder.h"

namespace ostrim {

// Where the update feed is and how long it may take. Tests point it at the local backend
// and shorten the time-out.
struct UpdateSettings {
    QUrl feedUrl = BuildSettings::updateFeedUrl();
    // The whole transfer, not just silence: only one check runs at a time, so one stalled
    // or trickling connection would otherwise hold back every later check.
    std::chrono::milliseconds feedTimeout{30000};
    // An appcast is a few kilobytes; anything far larger is not one.
    qint64 maxFeedBytes = 1024 * 1024;
    // An installer may take long over a slow line, but not this long without a byte: a
    // stalled download fails, so that it can be tried again.
    std::chrono::milliseconds downloadStallTimeout{30000};
    bool operator==(const UpdateSettings&) const = default;
};

// The feed is the backend's, wherever the endpoints say the backend is.
inline const state::StateProvider<UpdateSettings> updateSettingsProvider{[](auto& self) {
    UpdateSettings settings;
    settings.feedUrl = self.watch(endpointsProvider.ref()).value().updateFeedUrl;
    return settings;
}};

} // namespace ostrim
