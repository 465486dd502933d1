#pragma once

#include <QString>

#include "core/network/api_failure.h"

// What the people feature asks of the backend: another user's profile. Read by its lookup only.
namespace ostrim::people_endpoints {

ApiRequest profile(const QString& userId);

} // namespace ostrim::people_endpoints
