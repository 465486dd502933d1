#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "core/network/api_failure.h"
#include "core/network/api_response.h"

class QIODevice;
class QNetworkAccessManager;

namespace ostrim {

struct HttpClientOptions {
    // Request paths are appended to it; empty for a client that takes absolute addresses.
    QUrl baseUrl;
    // Zero means no time-out. The connect time-out runs until the request is on the
    // wire; the receive time-out runs from then on and restarts with every chunk of the answer.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    QList<QPair<QByteArray, QByteArray>> defaultHeaders;
    // Whether a redirect is followed. The default follows one to the same scheme, host and
    // port only: a request that carries credentials never takes them to another origin.
    QNetworkRequest::RedirectPolicy redirectPolicy = QNetworkRequest::SameOriginRedirectPolicy;
    // The largest answer body taken in (zero: no bound); a larger one fails the call before
    // more of it is read.
    qint64 maxAnswerBytes = 0;
    // When set, the whole exchange must be over within it, however the answer trickles in.
    std::chrono::milliseconds answerDeadline{0};
};

// A plain HTTP client over one QNetworkAccessManager: JSON bodies in and out, a status
// outside 200-299 fails the call with an ApiFailure, time-outs measured by our own timers.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientOptions options = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    const HttpClientOptions& options() const { return _options; }

    // Sends the request; `upload` (not owned, kept open by the caller until the call ends)
    // streams the body instead of request.body. `receiveTimeout` replaces the client's own
    // for this request (calls whose answer waits on slow work), `maxAnswerBytes` the client's
    // bound on the answer.
    QCoro::Task<ApiResponse> send(ApiRequest request, QIODevice* upload = nullptr,
                                  std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt,
                                  std::optional<qint64> maxAnswerBytes = std::nullopt);

private:
    HttpClientOptions _options;
    QNetworkAccessManager* _nam;
};

} // namespace ostrim
