#pragma once

#include <QMap>
#include <QString>

#include "core/network/realtime_frame.h"
#include "core/state/state_holder.h"
#include "shared/models/user.h"

namespace ostrim {

// User id to the status last reported for that user since the last rebuild. A user
// without an entry has not been heard of (which is not the same as offline).
using PresenceMap = QMap<QString, UserStatus>;

// Fills the presence map from the "presence_update" events of the signed-in user's topic
// and of every server's topic. Rebuilt (topics left and joined again, map emptied) on
// every change of the session value.
class UserPresenceNotifier : public state::StateHolder<PresenceMap> {
protected:
    void build() override;

private:
    void _onEvent(const RealtimeMessage& message);
};

inline const state::Provider<UserPresenceNotifier> userPresenceProvider{
    [] { return std::make_unique<UserPresenceNotifier>(); }};

} // namespace ostrim
