/*
 * Uploads a file in two steps: the REST client asks the backend for an upload address and a public
 * one, then a plain HTTP client streams the file to the first. The result carries the public
 * address and the filename. A failed step leaves the coroutine as an exception.
 */
#include "core/network/upload_service.h"

#include <stdexcept>

#include <QFile>
#include <QJsonObject>
#include <QUrl>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/http_client.h"
#include "core/network/upload_endpoints.h"
#include "core/network/web_address.h"

namespace ostrim {


UploadService::UploadService(std::shared_ptr<ApiClient> api, QObject* parent) : QObject(parent), _api(std::move(api)) {}

// The strings are taken by value because the coroutine still uses them after a suspension, when a
// caller's references may be gone.
QCoro::Task<UploadResult> UploadService::uploadFile(QString contentType, QString filePath, QString filename)
{
    const std::shared_ptr<ApiClient> api = _api;
    const ApiResponse presign = co_await api->send(upload_endpoints::presign(filename, contentType));
    const QJsonValue uploadUrl = presign.object().value(QStringLiteral("upload_url"));
    const QJsonValue publicUrl = presign.object().value(QStringLiteral("public_url"));
    if (!uploadUrl.isString() || !publicUrl.isString()) {
        throw std::runtime_error("the presign answer lacks \"upload_url\" or \"public_url\"");
    }
    // Web addresses only: a PUT to a file: address would be carried out by writing that file.
    if (!isWebAddress(QUrl(uploadUrl.toString(), QUrl::StrictMode)) || !isWebAddress(QUrl(publicUrl.toString(), QUrl::StrictMode))) {
        throw std::runtime_error("the presign answer's addresses are not http or https addresses");
    }

    // Streamed from the file rather than read whole into memory.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the file: " + file.errorString().toStdString());
    }
    // No credentials go with it: the presigned address is the whole authority.
    HttpClientOptions unbounded;
    // Redirects are followed, but not from https down to http.
    unbounded.redirectPolicy = QNetworkRequest::NoLessSafeRedirectPolicy;
    HttpClient plain(unbounded);
    ApiRequest put = upload_endpoints::presignedPut(uploadUrl.toString(), contentType, file.size());
    try {
        // The file and the client live in the coroutine's frame, so both last until this await
        // ends.
        co_await plain.send(std::move(put), &file);
    } catch (const ApiFailure& failure) {
        // Only the PUT is inside the try: a presign failure passes through as it came, while this
        // one keeps its details and gets "upload" as its last argument.
        throw ApiFailure(failure.kind(), failure.request(), failure.response(), failure.message(), QStringLiteral("upload"));
    }
    co_return UploadResult{publicUrl.toString(), filename};
}

std::shared_ptr<UploadService> buildUploadService(state::StateHolder<std::shared_ptr<UploadService>>& self)
{
    return std::make_shared<UploadService>(self.watch(apiClientProvider.ref()).value());
}

} // namespace ostrim
