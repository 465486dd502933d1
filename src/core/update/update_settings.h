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
    // The whole download: an installer of a few hundred megabytes over a slow line is over
    // well within it, one that trickles in forever is not.
    std::chrono::milliseconds downloadDeadline{60LL * 60 * 1000};
    // The bound on an installer when the feed gives no length.
    qint64 maxUnannouncedInstallerBytes = 512LL * 1024 * 1024;
    bool operator==(const UpdateSettings&) const = default;
};

// The feed is the backend's, wherever the endpoints say the backend is.
inline const state::StateProvider<UpdateSettings> updateSettingsProvider{[](auto& self) {
    UpdateSettings settings;
    settings.feedUrl = self.watch(endpointsProvider.ref()).value().updateFeedUrl;
    return settings;
}};

} // namespace ostrim
