#include "core/network/api_client.h"

#include <QJsonObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "core/network/http_client.h"
#include "core/storage/token_storage.h"

namespace ostrim {

namespace detail {

// The one running refresh. Waiters hold it, so it outlives the client if need be.
class RefreshFlight : public QObject {
    Q_OBJECT
public:
    std::optional<bool> result;
Q_SIGNALS:
    void done();
};

} // namespace detail

namespace {

ApiFailure clientGone(const ApiRequest& request)
{
    return ApiFailure(ApiFailureKind::cancelled, request, std::nullopt, QStringLiteral("client closed"));
}

// The API's own and the refresh's: redirects only within the backend's origin, the answer
// bounded in size and in time.
HttpClientOptions plainOptions(const ApiClientOptions& api, std::chrono::milliseconds connect,
                               std::chrono::milliseconds receive, QList<QPair<QByteArray, QByteArray>> headers)
{
    HttpClientOptions o;
    o.baseUrl = api.baseUrl;
    o.connectTimeout = connect;
    o.receiveTimeout = receive;
    o.defaultHeaders = std::move(headers);
    o.redirectPolicy = QNetworkRequest::SameOriginRedirectPolicy;
    o.maxAnswerBytes = api.maxAnswerBytes;
    o.answerDeadline = receive.count() > 0 ? std::min(api.answerDeadline, connect + receive) : api.answerDeadline;
    return o;
}

bool isRefreshPath(const QString& path) { return path.contains(QLatin1String("/auth/refresh")); }

// A 401 from these says the credentials were wrong, not that the token expired: it is
// the caller's answer, and a repeat would send the password again.
bool isCredentialPath(const QString& path)
{
    return path == QLatin1String("/auth/login") || path == QLatin1String("/auth/register")
           || path == QLatin1String("/auth/forgot-password");
}

} // namespace

ApiClient::ApiClient(std::shared_ptr<TokenStorage> storage, std::function<void()> onSessionExpired,
                     ApiClientOptions options, QObject* parent)
    : QObject(parent), _storage(std::move(storage)), _onSessionExpired(std::move(onSessionExpired)),
      _options(std::move(options)),
      _client(new HttpClient(plainOptions(_options, _options.connectTimeout, _options.receiveTimeout,
                                          {{"Content-Type", "application/json"}}),
                             this))
{
}

ApiClient::~ApiClient() = default;

QCoro::Task<ApiResponse> ApiClient::get(QString path, QVariantMap queryParameters)
{
    return send({"GET", std::move(path), std::move(queryParameters), {}, std::nullopt});
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<QJsonValue> data)
{
    return send({"POST", std::move(path), {}, {}, std::move(data)});
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, QJsonValue data)
{
    return send({"PATCH", std::move(path), {}, {}, std::move(data)});
}

QCoro::Task<ApiResponse> ApiClient::del(QString path) { return send({"DELETE", std::move(path), {}, {}, std::nullopt}); }

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request, std::optional<std::chrono::milliseconds> receiveTimeout,
                                         std::optional<qint64> maxAnswerBytes)
{
    QPointer<ApiClient> self(this);
    const std::shared_ptr<TokenStorage> storage = _storage;
    std::exception_ptr first401;
    for (int refreshes = 0;; ++refreshes) {
        const std::optional<QString> token = co_await storage->getAccessToken();
        if (!self) {
            throw clientGone(request);
        }
        const quint64 sentSession = storage->session();
        ApiRequest sent = request;
        if (token) {
            sent.headers.append({"Authorization", "Bearer " + token->toUtf8()});
        }
        std::exception_ptr failure;
        bool refreshWanted = false;
        try {
            co_return co_await _client->send(std::move(sent), nullptr, receiveTimeout, maxAnswerBytes);
        } catch (const ApiFailure& f) {
            // The client may have gone while the request travelled (its user signed out).
            if (!self) {
                throw clientGone(request);
            }
            failure = std::current_exception();
            // Without a bearer there was no token to renew.
            refreshWanted = f.status() == 401 && token && !isRefreshPath(request.path) && !isCredentialPath(request.path);
            // Sent for a session that has ended since (a sign-out, another sign-in): its 401
            // is no news of the session stored now, which it must neither renew nor end.
            refreshWanted = refreshWanted && storage->session() == sentSession;
            if (refreshWanted && refreshes >= _options.maxRefreshesPerCall) {
                refreshWanted = false; // bound reached: this last 401 is the answer
            }
        } catch (...) {
            // A repeat that fails in another way leaves the caller with the 401 that started it.
            if (first401) {
                std::rethrow_exception(first401);
            }
            throw;
        }
        if (!refreshWanted) {
            std::rethrow_exception(failure);
        }
        if (!first401) {
            first401 = failure;
        }
        const bool refreshed = co_await _refreshTokenSingleFlight();
        if (!self) {
            throw clientGone(request);
        }
        if (!refreshed) {
            // The pair still stored was not refused, only not renewed (no answer, a server
            // fault): the session stands and the caller hears that the server is out of reach.
            const std::optional<QString> now = co_await storage->getAccessToken();
            if (self && now && now == token) {
                throw ApiFailure(ApiFailureKind::notRenewed, request, std::nullopt,
                                 apiFailureKindName(ApiFailureKind::notRenewed));
            }
            std::rethrow_exception(failure);
        }
    }
}

QCoro::Task<bool> ApiClient::_refreshTokenSingleFlight()
{
    std::shared_ptr<detail::RefreshFlight> flight = _refreshInFlight;
    if (!flight) {
        flight = std::make_shared<detail::RefreshFlight>();
        _refreshInFlight = flight;
        _runRefresh(flight);
    }
    if (!flight->result) {
        co_await qCoro(flight.get(), &detail::RefreshFlight::done);
    }
    co_return flight->result.value_or(false);
}

QCoro::Task<> ApiClient::_runRefresh(std::shared_ptr<detail::RefreshFlight> flight)
{
    QPointer<ApiClient> self(this);
    bool ok = false;
    try {
        ok = co_await _doRefresh();
    } catch (...) {
        ok = false;
    }
    // Cleared before any waiter resumes: a repeat that meets 401 again starts a new refresh.
    if (self && self->_refreshInFlight == flight) {
        self->_refreshInFlight.reset();
    }
    flight->result = ok;
    Q_EMIT flight->done();
}

QCoro::Task<bool> ApiClient::_doRefresh()
{
    QPointer<ApiClient> self(this);
    const std::shared_ptr<TokenStorage> storage = _storage;
    // A sign-out or a new sign-in while this refresh runs wins over it: it then neither
    // stores its pair nor ends the session that came after it.
    const quint64 session = storage->session();
    const std::optional<QString> refreshToken = co_await storage->getRefreshToken();
    if (!self) {
        co_return false;
    }
    if (!refreshToken) {
        co_await _endSession(session);
        co_return false;
    }
    // Its own client: no bearer, no 401 handling, short time-outs.
    HttpClient plain(plainOptions(_options, _options.refreshConnectTimeout, _options.refreshReceiveTimeout, {}));
    bool endSession = false;
    try {
        ApiRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/auth/refresh");
        request.body = QJsonObject{{QStringLiteral("refresh_token"), *refreshToken}};
        const ApiResponse answer = co_await plain.send(std::move(request));
        const QJsonObject object = answer.data.toObject();
        const QJsonValue access = object.value(QStringLiteral("access_token"));
        const QJsonValue refresh = object.value(QStringLiteral("refresh_token"));
        if (!answer.data.isObject() || !access.isString() || !refresh.isString()) {
            // Not the backend's answer (a captive portal's page, a broken proxy): the pair
            // was not refused, so it stays, as after a server fault.
            co_return false;
        }
        co_return co_await storage->saveRenewedTokens(session, access.toString(), refresh.toString());
    } catch (const ApiFailure& f) {
        // Refused: the pair is dead. No answer, a time-out, a server fault or an answer
        // that cannot be read: keep it.
        endSession = f.status() >= 400 && f.status() <= 499;
    } catch (...) {
        // A credential store that will not save.
        endSession = true;
    }
    if (endSession && self) {
        co_await _endSession(session);
    }
    co_return false;
}

QCoro::Task<> ApiClient::_endSession(quint64 session)
{
    QPointer<ApiClient> self(this);
    const std::shared_ptr<TokenStorage> storage = _storage;
    if (storage->session() != session) {
        co_return; // signed out or in anew meanwhile: that session is not this one to end
    }
    // A renewal that starts after the refused one (the socket's, a request's repeat) finds
    // no refresh token and comes here again, in the signed-out state the end left behind:
    // the session ends, and is said to end, once.
    if (_endedSession == session) {
        co_return;
    }
    try {
        co_await storage->clearTokensOf(session);
    } catch (...) {
    }
    if (self) {
        self->_endedSession = storage->session();
    }
    if (self && self->_onSessionExpired) {
        self->_onSessionExpired();
    }
}

} // namespace ostrim

#include "api_client.moc"
