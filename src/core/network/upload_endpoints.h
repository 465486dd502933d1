#pragma once

#include <QString>

#include "core/network/api_failure.h"

// What the upload service asks of the backend: the presigned address a file is put to; and
// the put itself, which goes to that address through a plain client, not the REST client.
namespace ostrim::upload_endpoints {

ApiRequest presign(const QString& filename, const QString& contentType);
// `size` bytes of `contentType` to the address a presign answered.
ApiRequest presignedPut(const QString& uploadUrl, const QString& contentType, qint64 size);

} // namespace ostrim::upload_endpoints
