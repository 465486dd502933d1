#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/models/user_profile.h"

namespace ostrim {

// GET "/users/<id>/profile": the profile a card shows. Failures reach the caller.
QCoro::Task<UserProfile> fetchUserProfile(state::Container& container, QString userId);

} // namespace ostrim
