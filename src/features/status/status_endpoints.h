#pragma once

#include "core/network/api_failure.h"

// What the status dialog asks of the backend: the service's own health. Read by its holder only.
namespace ostrim::status_endpoints {

ApiRequest serviceStatus();

} // namespace ostrim::status_endpoints
