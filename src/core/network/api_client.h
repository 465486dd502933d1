#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include "core/network/api_failure.h"
#include "core/network/api_response.h"

namespace ostrim {

class HttpClient;
class TokenStorage;
namespace detail {
class RefreshFlight;
}

struct ApiClientOptions {
    QUrl baseUrl;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds receiveTimeout{30000};
    std::chrono::milliseconds refreshConnectTimeout{5000};
    std::chrono::milliseconds refreshReceiveTimeout{5000};
    // However slowly an answer arrives, its request fails once this is over: the connect
    // and receive time-outs end to end.
    std::chrono::milliseconds answerDeadline{40000};
    // The largest answer taken in; a larger one fails its request like any other failure.
    // A page of messages near the realtime cap of 4 MiB each still fits a few.
    qint64 maxAnswerBytes = 16 * 1024 * 1024;
    // Token refreshes one call may cause. A backend that keeps answering 401 after every
    // successful refresh would otherwise be asked without end: the call then fails with
    // its last 401.
    int maxRefreshesPerCall = 2;
};

// The one REST client: JSON to paths below the REST base, the stored access token as the
// bearer of every request (read anew each time), and on 401 a token refresh shared by
// every request that is waiting for one, then a repeat of each.
class ApiClient : public QObject {
    Q_OBJECT
public:
    ApiClient(std::shared_ptr<TokenStorage> storage, std::function<void()> onSessionExpired, ApiClientOptions options,
              QObject* parent = nullptr);
    ~ApiClient() override;

    const ApiClientOptions& options() const { return _options; }

    QCoro::Task<ApiResponse> get(QString path, QVariantMap queryParameters = {});
    QCoro::Task<ApiResponse> post(QString path, std::optional<QJsonValue> data = {});
    QCoro::Task<ApiResponse> patch(QString path, QJsonValue data);
    QCoro::Task<ApiResponse> del(QString path);
    // `receiveTimeout` replaces the client's own for this request: calls whose answer waits on
    // slow work (a language model) would otherwise be cut off as failures. `maxAnswerBytes`
    // replaces maxAnswerBytes for this request: the one answer known to grow with a
    // community (its member list) may be larger than any other.
    QCoro::Task<ApiResponse> send(ApiRequest request, std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt,
                                  std::optional<qint64> maxAnswerBytes = std::nullopt);

    // Renews the token pair through the refresh that every request waiting on a 401 shares:
    // true once a new pair is stored. A refused refresh ends the session.
    QCoro::Task<bool> renewTokens() { return _refreshTokenSingleFlight(); }

private:
    QCoro::Task<bool> _refreshTokenSingleFlight();
    QCoro::Task<> _runRefresh(std::shared_ptr<detail::RefreshFlight> flight);
    QCoro::Task<bool> _doRefresh();
    QCoro::Task<> _endSession(quint64 session);

    std::shared_ptr<TokenStorage> _storage;
    std::function<void()> _onSessionExpired;
    ApiClientOptions _options;
    HttpClient* _client;
    std::shared_ptr<detail::RefreshFlight> _refreshInFlight;
    std::optional<quint64> _endedSession;
};

} // namespace ostrim
