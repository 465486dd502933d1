#pragma once

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/models/user.h"

namespace ostrim {

// Sets the signed-in user's own status: shown at once, then told to the backend; when the
// backend refuses, the user is loaded again so the status it holds shows. Reports nothing.
QCoro::Task<> changeOwnStatus(state::Container& container, UserStatus status);

} // namespace ostrim
