/*
 * Joins a prefix and an encoded id, turning pathSegment's std::invalid_argument into an empty
 * result.
 */
#include "features/channels/locations.h"

#include <stdexcept>

#include "core/network/api_path.h"

namespace ostrim {

std::optional<QString> locationWithId(const QString& prefix, const QString& id)
{
    try {
        return prefix + pathSegment(id);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

} // namespace ostrim
