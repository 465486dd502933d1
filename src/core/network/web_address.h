#pragma once

class QUrl;

namespace ostrim {

// An http or https address with a host: the only kind the client fetches, sends files to or
// opens. Anything else (file:, data:, a relative path, another scheme) is refused.
bool isWebAddress(const QUrl& url);

} // namespace ostrim
