#include "core/network/api_path.h"

#include <stdexcept>

#include <QUrl>

namespace ostrim {

QString pathSegment(const QString& id)
{
    if (id.isEmpty()) {
        // "/friends//remove" or "/roles/" would reach a collection instead of one item.
        throw std::invalid_argument("an empty id names nothing");
    }
    if (id == QLatin1String(".") || id == QLatin1String("..")) {
        throw std::invalid_argument("a dot segment is not an id");
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace ostrim
