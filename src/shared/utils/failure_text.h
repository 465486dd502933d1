#pragma once

#include <exception>

#include <QString>

namespace ostrim {

// A failure in its own words: the text it was thrown with, or "unknown error" when it
// carries none. For logs and for the failures of the room, the devices and the capture
// layer, whose texts are written to be shown; a REST failure is told with friendlyApiError.
QString failureText(const std::exception_ptr& failure);

} // namespace ostrim
