#pragma once

#include <optional>

#include <QString>

namespace ostrim {

// A location made of a prefix and one id ("/channel/" + id), the id percent-encoded as one
// path segment; none for an id that cannot stand as one.
std::optional<QString> locationWithId(const QString& prefix, const QString& id);

} // namespace ostrim
