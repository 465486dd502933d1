#pragma once

#include <exception>
#include <optional>
#include <string>

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace ostrim {

enum class ApiFailureKind {
    connectTimeout,      // no connection within the connect time-out
    sendTimeout,         // the request was not sent in time
    receiveTimeout,      // no answer within the receive time-out
    certificateRejected,
    httpStatus,          // an answer with a status outside 200-299
    cancelled,
    connectionFailed,    // no connection, or it broke without an answer
    // Refused for its token, whose renewal got no answer or a server fault: the session
    // stands, only the call could not be made now.
    notRenewed,
    other,
};

QString apiFailureKindName(ApiFailureKind kind);

// What was sent: enough to send it again. The bearer header is added at sending and is
// never kept here.
//
// Built out of line, so an object file that builds one says so in its symbols: the
// endpoints check (scripts/test.d/endpoints.sh) reads them to find REST requests made
// outside a feature's endpoints file.
struct ApiRequest {
    ApiRequest();
    ApiRequest(QByteArray method, QString path, QVariantMap queryParameters = {},
               QList<QPair<QByteArray, QByteArray>> headers = {}, std::optional<QJsonValue> body = std::nullopt);

    QByteArray method;
    // Relative to the client's base address ("/users/me"), or absolute for a client
    // without one (a presigned upload address).
    QString path;
    QVariantMap queryParameters;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QJsonValue> body; // sent as JSON when present
};

struct ApiFailureResponse {
    int status = 0;
    // A JSON answer decoded; any other answer as a text; an empty answer as null.
    QJsonValue body;
};

// How every HTTP client of the client ends an unsuccessful call. Its text carries the
// method, the path, the status and a short message, never headers, bodies or queries; for
// an absolute address only the method, the request's purpose and the status (or the kind).
class ApiFailure : public std::exception {
public:
    // `purpose` is what the text calls an absolute address instead of naming it ("upload"):
    // such an address may carry a one-time token anywhere in it.
    ApiFailure(ApiFailureKind kind, ApiRequest request, std::optional<ApiFailureResponse> response, QString message,
               QString purpose = {});

    // The client itself refused to go on (an address or an answer it does not accept): the
    // text says why in the client's own words, which never repeat the address.
    static ApiFailure refusal(ApiRequest request, const QString& reason, const QString& purpose);

    ApiFailureKind kind() const { return _kind; }
    const ApiRequest& request() const { return _request; }
    const std::optional<ApiFailureResponse>& response() const { return _response; }
    // The status of the answer, or 0 when none arrived.
    int status() const { return _response ? _response->status : 0; }
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _what.c_str(); }

private:
    ApiFailureKind _kind;
    ApiRequest _request;
    std::optional<ApiFailureResponse> _response;
    QString _message;
    std::string _what;
};

// The status of the answer a failed call got: 0 when it got none, or failed otherwise.
int failedStatus(const std::exception_ptr& failure);
// Whether the same request may pass when it is sent again later: every failure but an
// answer that refuses the request itself (a 4xx status other than 408 and 429).
bool mayPassWhenRepeated(const std::exception_ptr& failure);

} // namespace ostrim
