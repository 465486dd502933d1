#include "core/network/bounded_download.h"

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace ostrim {

namespace {

// abort() emits finished() at once, which may resume an awaiting coroutine that deletes the
// reply's owner while the reply is still inside the signal that called abort(): aborting on
// the next turn of the event loop lets that signal return first.
void abortSoon(QNetworkReply* reply) { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); }

constexpr qint64 kReadBuffer = 256 * 1024;

} // namespace

BoundedDownload::BoundedDownload(QNetworkReply* reply, DownloadLimits limits, Sink sink, HopCheck hopCheck)
    : QObject(reply), _reply(reply), _limits(limits), _sink(std::move(sink)), _hopCheck(std::move(hopCheck))
{
    _deadline.setSingleShot(true);
    _silence.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, [this] { refuse(Refusal::timedOut); });
    connect(&_silence, &QTimer::timeout, this, [this] { refuse(Refusal::stalled); });
    connect(reply, &QNetworkReply::redirected, this, [this](const QUrl& next) {
        if (_refusal == Refusal::none && _hopCheck && _hopCheck(next)) {
            Q_EMIT _reply->redirectAllowed();
        } else {
            refuse(Refusal::hopRefused);
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant announced = _reply->header(QNetworkRequest::ContentLengthHeader);
        if (_limits.maxBytes > 0 && announced.isValid() && announced.toLongLong() > _limits.maxBytes) {
            refuse(Refusal::tooLarge);
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        if (_limits.stallTimeout.count() > 0 && _refusal == Refusal::none) {
            _silence.start(_limits.stallTimeout);
        }
        take();
    });
    connect(reply, &QNetworkReply::finished, this, [this] {
        _deadline.stop();
        _silence.stop();
        if (_refusal == Refusal::none) {
            take();
        }
        _ended = true;
        Q_EMIT ended();
    });
    if (_limits.deadline.count() > 0) {
        _deadline.start(_limits.deadline);
    }
    if (_limits.stallTimeout.count() > 0) {
        _silence.start(_limits.stallTimeout);
    }
}

bool BoundedDownload::succeeded() const
{
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return _ended && _refusal == Refusal::none && !_sinkRefused && _reply->error() == QNetworkReply::NoError
           && status >= 200 && status <= 299;
}

void BoundedDownload::cancel()
{
    if (!_ended) {
        abortSoon(_reply);
    }
}

void BoundedDownload::take()
{
    if (_refusal != Refusal::none || _sinkRefused || !_reply->isOpen()) {
        return;
    }
    const QByteArray chunk = _reply->readAll();
    if (chunk.isEmpty()) {
        return;
    }
    _received += chunk.size();
    if (_limits.maxBytes > 0 && _received > _limits.maxBytes) {
        refuse(Refusal::tooLarge);
        return;
    }
    // An error page is no part of what was asked for.
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        return;
    }
    if (!_sink) {
        _body += chunk;
    } else if (!_sink(chunk)) {
        _sinkRefused = true;
        abortSoon(_reply);
    }
}

void BoundedDownload::refuse(Refusal why)
{
    if (_refusal != Refusal::none || _ended) {
        return;
    }
    _refusal = why;
    _deadline.stop();
    _silence.stop();
    _body.clear();
    _body.squeeze();
    abortSoon(_reply);
}

Downloader::Downloader(QObject* parent) : QObject(parent), _network(new QNetworkAccessManager(this))
{
}

void Downloader::setCache(QAbstractNetworkCache* cache) { _network->setCache(cache); }

BoundedDownload* Downloader::get(QNetworkRequest request, DownloadLimits limits, BoundedDownload::Sink sink, BoundedDownload::HopCheck hopCheck)
{
    // Each hop is put to the caller's check; without one no redirect is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = _network->get(request);
    // Left unbounded, the library reads on from the socket while this thread is busy and
    // hands over tens of megabytes at once, past any limit: a full buffer holds the
    // connection back until it is read.
    reply->setReadBufferSize(kReadBuffer);
    return new BoundedDownload(reply, limits, std::move(sink), std::move(hopCheck));
}

} // namespace ostrim
