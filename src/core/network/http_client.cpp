#include "core/network/http_client.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

namespace ostrim {

namespace {

QString encodeQuery(const QVariantMap& parameters)
{
    QStringList parts;
    auto add = [&parts](const QString& key, const QVariant& value) {
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
                     + QString::fromLatin1(QUrl::toPercentEncoding(value.toString()));
    };
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (it.value().typeId() == QMetaType::QStringList || it.value().typeId() == QMetaType::QVariantList) {
            for (const QVariant& v : it.value().toList()) {
                add(it.key(), v);
            }
        } else {
            add(it.key(), it.value());
        }
    }
    return parts.join(QLatin1Char('&'));
}

QUrl requestUrl(const QUrl& base, const ApiRequest& request)
{
    QUrl url = base.isEmpty() ? QUrl(request.path)
                              : QUrl(base.toString(QUrl::FullyEncoded) + request.path, QUrl::TolerantMode);
    if (!request.queryParameters.isEmpty()) {
        QString query = encodeQuery(request.queryParameters);
        if (url.hasQuery()) {
            query = url.query(QUrl::FullyEncoded) + QLatin1Char('&') + query;
        }
        url.setQuery(query, QUrl::StrictMode);
    }
    return url;
}

// Times the two phases of one reply and the whole of it, takes its body in as it arrives
// and aborts it when a phase or the deadline runs out or the body grows past its bound,
// recording why.
class ReplyTimers : public QObject {
public:
    ReplyTimers(QNetworkReply* reply, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receive,
                std::chrono::milliseconds deadline, qint64 maxBytes)
        : QObject(reply), _reply(reply), _receive(receive), _maxBytes(maxBytes)
    {
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] {
            if (_phase != Phase::Done) {
                expire(_phase == Phase::Connecting ? ApiFailureKind::connectTimeout : ApiFailureKind::receiveTimeout);
            }
        });
        _deadline.setSingleShot(true);
        connect(&_deadline, &QTimer::timeout, this, [this] {
            if (_phase != Phase::Done) {
                expire(_phase == Phase::Connecting ? ApiFailureKind::connectTimeout : ApiFailureKind::receiveTimeout);
            }
        });
        // Any sign that the request reached the peer ends the connect phase.
        connect(reply, &QNetworkReply::requestSent, this, [this] { onActivity(); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0) {
                onActivity();
            }
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            onActivity();
            const QVariant announced = _reply->header(QNetworkRequest::ContentLengthHeader);
            if (_maxBytes > 0 && announced.isValid() && announced.toLongLong() > _maxBytes) {
                refuseSize();
            }
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            onActivity();
            take();
        });
        connect(reply, &QNetworkReply::finished, this, [this] {
            _phase = Phase::Done;
            _timer.stop();
            _deadline.stop();
        });
        if (connectTimeout.count() > 0) {
            _timer.start(connectTimeout);
        } else {
            onActivity();
        }
        if (deadline.count() > 0) {
            _deadline.start(deadline);
        }
    }

    // What is left of the body once the reply has finished.
    QByteArray body()
    {
        if (!tooLarge) {
            take();
        }
        return std::move(_body);
    }

    std::optional<ApiFailureKind> expired;
    bool tooLarge = false;

private:
    enum class Phase { Connecting, Receiving, Done };

    void expire(ApiFailureKind kind)
    {
        expired = kind;
        _phase = Phase::Done;
        _timer.stop();
        _deadline.stop();
        _reply->abort();
    }

    void take()
    {
        if (tooLarge || !_reply->isOpen()) {
            return;
        }
        _body += _reply->readAll();
        if (_maxBytes > 0 && _body.size() > _maxBytes) {
            refuseSize();
        }
    }

    void refuseSize()
    {
        if (tooLarge) {
            return;
        }
        tooLarge = true;
        _body.clear();
        _body.squeeze();
        _phase = Phase::Done;
        _timer.stop();
        _deadline.stop();
        _reply->abort();
    }

    void onActivity()
    {
        if (_phase == Phase::Done) {
            return;
        }
        _phase = Phase::Receiving;
        if (_receive.count() > 0) {
            _timer.start(_receive);
        } else {
            _timer.stop();
        }
    }

    QNetworkReply* _reply;
    std::chrono::milliseconds _receive;
    qint64 _maxBytes;
    QTimer _timer;
    QTimer _deadline;
    QByteArray _body;
    Phase _phase = Phase::Connecting;
};

// Above this an answer takes the UI thread more than a few milliseconds to parse.
constexpr qsizetype kDecodeOnAThreadBytes = 256 * 1024;

QJsonValue decodeBody(const QByteArray& bytes, const QString& contentType, bool* malformed)
{
    *malformed = false;
    if (bytes.isEmpty()) {
        return QJsonValue();
    }
    if (contentType.contains(QLatin1String("json"), Qt::CaseInsensitive)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error == QJsonParseError::NoError) {
            if (doc.isObject()) {
                return doc.object();
            }
            if (doc.isArray()) {
                return doc.array();
            }
            // A bare scalar: parse it inside an array to get its value.
            return QJsonDocument::fromJson("[" + bytes + "]").array().at(0);
        }
        *malformed = true;
    }
    return QString::fromUtf8(bytes);
}

ApiFailureKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: return ApiFailureKind::cancelled;
    case QNetworkReply::TimeoutError: return ApiFailureKind::receiveTimeout;
    case QNetworkReply::SslHandshakeFailedError: return ApiFailureKind::certificateRejected;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return ApiFailureKind::connectionFailed;
    default: return ApiFailureKind::other;
    }
}

// The library's error texts repeat the whole address, query included: name the error instead.
QString errorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

HttpClient::HttpClient(HttpClientOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _nam(nullptr)
{
}

HttpClient::~HttpClient() = default;

QCoro::Task<ApiResponse> HttpClient::send(ApiRequest request, QIODevice* upload,
                                          std::optional<std::chrono::milliseconds> receiveTimeout,
                                          std::optional<qint64> answerBound)
{
    const qint64 maxAnswerBytes = answerBound.value_or(_options.maxAnswerBytes);
    QNetworkRequest req(requestUrl(_options.baseUrl, request));
    for (const auto& [name, value] : _options.defaultHeaders) {
        req.setRawHeader(name, value);
    }
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, _options.redirectPolicy);
    QByteArray body;
    if (request.body) {
        const QJsonValue& v = *request.body;
        body = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
             : v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }
    // The request's own headers come last: they win over the defaults.
    for (const auto& [name, value] : request.headers) {
        req.setRawHeader(name, value);
    }
    // Authorization is added per send by the caller; keep it out of what a failure remembers.
    ApiRequest remembered = request;
    remembered.headers.removeIf([](const auto& h) { return h.first.compare("Authorization", Qt::CaseInsensitive) == 0; });

    // Without a body no upload device is given at all: with an empty one the reply never
    // reports that the request went out, which the connect time-out relies on.
    if (!_nam) {
        // Made with the first request: a client built at start (the session's) must not bring
        // the network stack up before the first frame.
        _nam = new QNetworkAccessManager(this);
    }
    QNetworkReply* reply = upload          ? _nam->sendCustomRequest(req, request.method, upload)
                         : body.isEmpty() ? _nam->sendCustomRequest(req, request.method)
                                          : _nam->sendCustomRequest(req, request.method, body);
    // A longer wait asked for one call lengthens its deadline as well.
    std::chrono::milliseconds deadline = _options.answerDeadline;
    if (receiveTimeout && deadline.count() > 0) {
        deadline = std::max(deadline, _options.connectTimeout + *receiveTimeout);
    }
    auto* timers = new ReplyTimers(reply, _options.connectTimeout, receiveTimeout.value_or(_options.receiveTimeout),
                                   deadline, maxAnswerBytes);
    const QPointer<QNetworkReply> alive(reply);
    co_await reply;
    // The reply says it finished from inside its own calls (an abort among them): go on
    // only once they have returned, since what runs next may end this client and, with
    // its manager, the reply.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!alive) {
        throw ApiFailure(ApiFailureKind::cancelled, std::move(remembered), std::nullopt, QStringLiteral("client closed"));
    }

    // From here on only the reply is used: the client may be gone by now.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const std::optional<ApiFailureKind> expired = timers->expired;
    const QByteArray bytes = timers->body();

    if (timers->tooLarge) {
        throw ApiFailure(ApiFailureKind::other, std::move(remembered), std::nullopt,
                         QStringLiteral("the answer is larger than %1 bytes").arg(maxAnswerBytes));
    }
    if (expired) {
        throw ApiFailure(*expired, std::move(remembered), std::nullopt, apiFailureKindName(*expired));
    }
    if (!statusAttr.isValid()) {
        throw ApiFailure(kindOf(error), std::move(remembered), std::nullopt, errorName(error));
    }
    const int status = statusAttr.toInt();
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    bool malformed = false;
    QJsonValue decoded;
    if (bytes.size() > kDecodeOnAThreadBytes) {
        // A large answer is parsed off the UI thread, which meanwhile paints and takes input.
        const auto [value, bad] = co_await QtConcurrent::run([bytes, contentType] {
            bool broken = false;
            QJsonValue v = decodeBody(bytes, contentType, &broken);
            return std::make_pair(std::move(v), broken);
        });
        decoded = value;
        malformed = bad;
    } else {
        decoded = decodeBody(bytes, contentType, &malformed);
    }
    if (status < 200 || status > 299) {
        throw ApiFailure(ApiFailureKind::httpStatus, std::move(remembered), ApiFailureResponse{status, decoded}, reason);
    }
    if (error != QNetworkReply::NoError) {
        // A good status, then the connection broke before the whole answer arrived.
        throw ApiFailure(kindOf(error), std::move(remembered), ApiFailureResponse{status, decoded}, errorName(error));
    }
    if (malformed) {
        throw ApiFailure(ApiFailureKind::other, std::move(remembered), ApiFailureResponse{status, decoded},
                         QStringLiteral("malformed JSON answer"));
    }
    co_return ApiResponse{status, decoded};
}

} // namespace ostrim
