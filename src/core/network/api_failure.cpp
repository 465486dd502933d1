#include "core/network/api_failure.h"

#include <QUrl>

namespace ostrim {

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
    case ApiFailureKind::other: return QStringLiteral("failed");
    }
    return {};
}

namespace {

// Only the path: an absolute address loses its host and its query (a presigned
// address carries its signature there).
QString displayPath(const QString& path)
{
    const QUrl url(path);
    if (url.isValid() && !url.scheme().isEmpty()) {
        return url.path();
    }
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    return q < 0 ? path : path.left(q);
}

} // namespace

ApiFailure::ApiFailure(ApiFailureKind kind, ApiRequest request, std::optional<ApiFailureResponse> response, QString message)
    : _kind(kind), _request(std::move(request)), _response(std::move(response)), _message(std::move(message))
{
    QString text = QString::fromLatin1(_request.method) + QLatin1Char(' ') + displayPath(_request.path) + QStringLiteral(" failed: ");
    if (_response) {
        text += QString::number(_response->status) + QLatin1Char(' ');
    }
    text += _message.isEmpty() ? apiFailureKindName(_kind) : _message;
    _what = text.toStdString();
}

} // namespace ostrim
