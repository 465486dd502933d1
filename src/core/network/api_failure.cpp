/*
 * Builds the error that a failed request throws, and sorts failures for callers that decide
 * whether to try again. The constructor composes the text once, keeping secrets of absolute
 * addresses out of it; failedStatus() reduces an exception to an HTTP status, and
 * mayPassWhenRepeated() judges by that number.
 */
#include "core/network/api_failure.h"

#include <QUrl>

namespace ostrim {

ApiRequest::ApiRequest() = default;

ApiRequest::ApiRequest(QByteArray method, QString path, QVariantMap queryParameters, QList<QPair<QByteArray, QByteArray>> headers,
                       std::optional<QJsonValue> body)
    : method(std::move(method)), path(std::move(path)), queryParameters(std::move(queryParameters)), headers(std::move(headers)),
      body(std::move(body))
{
}

QString apiFailureKindName(ApiFailureKind kind)
{
    switch (kind) {
    case ApiFailureKind::connectTimeout: return QStringLiteral("connect time-out");
    case ApiFailureKind::sendTimeout: return QStringLiteral("send time-out");
    case ApiFailureKind::receiveTimeout: return QStringLiteral("receive time-out");
    case ApiFailureKind::certificateRejected: return QStringLiteral("certificate rejected");
    case ApiFailureKind::httpStatus: return QStringLiteral("bad status");
    case ApiFailureKind::cancelled: return QStringLiteral("cancelled");
    case ApiFailureKind::connectionFailed: return QStringLiteral("connection failed");
    case ApiFailureKind::notRenewed: return QStringLiteral("session not renewed");
    case ApiFailureKind::other: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn about
    // an enumerator left out above.
    return {};
}

namespace {

bool isAbsolute(const QString& path)
{
    // Paths below the REST base, such as "/auth/login", have no scheme; a full address does.
    const QUrl url(path);
    return url.isValid() && !url.scheme().isEmpty();
}

} // namespace

ApiFailure::ApiFailure(ApiFailureKind kind, ApiRequest request, std::optional<ApiFailureResponse> response, QString message,
                       QString purpose)
    : _kind(kind), _request(std::move(request)), _response(std::move(response)), _message(std::move(message))
{
    QString text = QString::fromLatin1(_request.method) + QLatin1Char(' ');
    if (isAbsolute(_request.path)) {
        // A presigned address keeps its token in the path as much as in the query, and the
        // answer's own words may repeat it: neither is told.
        text += (purpose.isEmpty() ? QStringLiteral("request") : purpose) + QStringLiteral(" failed: ");
        text += _response ? QString::number(_response->status) : apiFailureKindName(_kind);
    } else {
        // The query is cut off: GET "/items?q=x" answered 404 with the message "gone" reads "GET
        // /items failed: 404 gone".
        const qsizetype q = _request.path.indexOf(QLatin1Char('?'));
        text += (q < 0 ? _request.path : _request.path.left(q)) + QStringLiteral(" failed: ");
        if (_response) {
            text += QString::number(_response->status) + QLatin1Char(' ');
        }
        text += _message.isEmpty() ? apiFailureKindName(_kind) : _message;
    }
    _what = text.toStdString();
}

ApiFailure ApiFailure::refusal(ApiRequest request, const QString& reason, const QString& purpose)
{
    // The constructor words its text as a failure, so _what is written anew below. The request has
    // been moved by then and is read back from the failure.
    ApiFailure failure(ApiFailureKind::other, std::move(request), std::nullopt, reason, purpose);
    const QString where = isAbsolute(failure._request.path) ? purpose : failure._request.path;
    failure._what = (QString::fromLatin1(failure._request.method) + QLatin1Char(' ') + where +
                     QStringLiteral(" refused: ") + reason)
                        .toStdString();
    return failure;
}

int failedStatus(const std::exception_ptr& failure)
{
    // Rethrowing is how the type behind an exception_ptr is found; the pointer must not be null.
    // Failures without an HTTP status give 0.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& f) {
        return f.kind() == ApiFailureKind::httpStatus ? f.status() : 0;
    } catch (...) {
        return 0;
    }
}

bool mayPassWhenRepeated(const std::exception_ptr& failure)
{
    const int status = failedStatus(failure);
    // Status 0 is below 400, so time-outs, lost connections and foreign exceptions count as
    // repeatable, like 503. Of the 4xx range only 408 (request time-out) and 429 (too many
    // requests) do; 404 does not.
    return status < 400 || status >= 500 || status == 408 || status == 429;
}

} // namespace ostrim
