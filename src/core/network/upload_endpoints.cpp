/*
 * Builds the requests of an upload; the PUT has type and size as headers but no body, since the
 * caller hands the file to the client separately.
 */
#include "core/network/upload_endpoints.h"

#include <QJsonObject>

namespace ostrim::upload_endpoints {

ApiRequest presign(const QString& filename, const QString& contentType)
{
    const QJsonObject body{{QStringLiteral("filename"), filename}, {QStringLiteral("content_type"), contentType}};
    return {"POST", QStringLiteral("/uploads/presign"), {}, {}, body};
}

ApiRequest presignedPut(const QString& uploadUrl, const QString& contentType, qint64 size)
{
    return {"PUT", uploadUrl, {}, {{"Content-Type", contentType.toUtf8()}, {"Content-Length", QByteArray::number(size)}}, std::nullopt};
}

} // namespace ostrim::upload_endpoints
