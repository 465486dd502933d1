#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

class QAbstractNetworkCache;
class QNetworkAccessManager;
class QNetworkReply;

namespace ostrim {

// What one download may take. Zero: no bound of that kind.
struct DownloadLimits {
    // The body's bytes: refused as soon as more are announced or have arrived, so a body
    // that never ends costs no more than this.
    qint64 maxBytes = 0;
    // The whole transfer, however the body trickles in.
    std::chrono::milliseconds deadline{0};
    // Silence: restarted by every byte that arrives.
    std::chrono::milliseconds stallTimeout{0};
};

// One GET under its limits. It is a child of its reply and ends with it; the reply is the
// caller's to delete (deleteLater) once ended() has come.
class BoundedDownload : public QObject {
    Q_OBJECT
public:
    enum class Refusal { none, tooLarge, timedOut, stalled, hopRefused };
    // Takes each chunk of a successful answer's body as it arrives; false ends the download.
    // Without one the body is kept for takeBody().
    using Sink = std::function<bool(const QByteArray& chunk)>;
    // Whether a redirect may go to this address; none: no redirect is followed.
    using HopCheck = std::function<bool(const QUrl& next)>;

    QNetworkReply* reply() const { return _reply; }
    Refusal refusal() const { return _refusal; }
    bool isEnded() const { return _ended; }
    // Ended with a 2xx answer, no network error and no refusal.
    bool succeeded() const;
    qint64 received() const { return _received; }
    QByteArray takeBody() { return std::move(_body); }
    // Ends the download now (the reply reports OperationCanceledError).
    void cancel();

Q_SIGNALS:
    // Once, after the reply has finished (refused, failed or complete).
    void ended();

private:
    friend class Downloader;
    BoundedDownload(QNetworkReply* reply, DownloadLimits limits, Sink sink, HopCheck hopCheck);
    void take();
    void refuse(Refusal why);

    QNetworkReply* _reply;
    DownloadLimits _limits;
    Sink _sink;
    HopCheck _hopCheck;
    QTimer _deadline;
    QTimer _silence;
    QByteArray _body;
    qint64 _received = 0;
    Refusal _refusal = Refusal::none;
    bool _sinkRefused = false;
    bool _ended = false;
};

// The one place downloads start: pictures, avatars, icons, banners, the update feed and the
// installer all come through it, each under limits of its own, with no cookies, no
// credentials and redirects only where the caller allows them.
class Downloader : public QObject {
public:
    explicit Downloader(QObject* parent = nullptr);
    // The cache answers may come from (taken over).
    void setCache(QAbstractNetworkCache* cache);
    BoundedDownload* get(QNetworkRequest request, DownloadLimits limits, BoundedDownload::Sink sink = {},
                  BoundedDownload::HopCheck hopCheck = {});

private:
    QNetworkAccessManager* _network;
};

} // namespace ostrim
