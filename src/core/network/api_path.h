#pragma once

#include <QString>

namespace ostrim {

// An id made safe to stand as exactly one REST path segment: every character outside the
// unreserved set is percent-encoded, so "/", "?", "#" and "%" cannot change the path.
// "." and ".." cannot be encoded (URLs decode them back into dot segments that move up
// the path) and an empty id would leave an empty segment that names the collection, so
// those three throw std::invalid_argument. Every id placed in a request path or in a
// router location goes through here.
QString pathSegment(const QString& id);

} // namespace ostrim
