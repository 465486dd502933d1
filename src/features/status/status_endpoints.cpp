/*
 * Describes the health check as a GET without a body.
 */
#include "features/status/status_endpoints.h"

namespace ostrim::status_endpoints {

ApiRequest serviceStatus() { return {"GET", QStringLiteral("/status"), {}, {}, std::nullopt}; }

} // namespace ostrim::status_endpoints
