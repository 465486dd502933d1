#include "core/update/update_service.h"

#include <QDebug>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <stdexcept>

#include "core/logging/log_categories.h"
#include "core/network/api_failure.h"
#include "core/network/bounded_download.h"
#include "core/network/web_address.h"
#include "core/update/update_feed.h"

namespace ostrim {

namespace {

ApiRequest getOf(const QUrl& url) { return ApiRequest{"GET", url.toString(QUrl::RemoveQuery), {}, {}, {}}; }

// How the reply ended, as the failure every plain client reports. Null when it went well.
// What a failure's text calls the address instead of naming it.
const QString kFeed = QStringLiteral("update feed");
const QString kInstaller = QStringLiteral("installer download");

// The library's own texts repeat the whole address: a failure names the error instead.
QString errorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

std::optional<ApiFailure> failureOf(QNetworkReply* reply, const QUrl& url, const QString& purpose)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        return ApiFailure(ApiFailureKind::httpStatus, getOf(url), ApiFailureResponse{status.toInt(), {}},
                          reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), purpose);
    }
    if (error == QNetworkReply::NoError) {
        return std::nullopt;
    }
    const QString name = errorName(error);
    const ApiFailureKind kind =
        error == QNetworkReply::OperationCanceledError ? ApiFailureKind::cancelled : ApiFailureKind::connectionFailed;
    std::optional<ApiFailureResponse> response;
    if (status.isValid()) {
        response = ApiFailureResponse{status.toInt(), {}};
    }
    return ApiFailure(kind, getOf(url), response, name, purpose);
}

ApiFailure refused(const QUrl& url, const QString& why, const QString& purpose)
{
    return ApiFailure::refusal(getOf(url), why, purpose);
}

// abort() emits finished() at once, which resumes the awaiting coroutine right there; its
// caller may then delete the service, and with it the manager and this reply, while the
// reply (or its timer) is still inside the signal that called abort(). Aborting on the
// next turn of the event loop lets that signal return first.
void abortSoon(QNetworkReply* reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

// The file being downloaded: removed again unless the download got to the end.
struct PartialFile {
    QFile file;
    bool complete = false;
    explicit PartialFile(const QString& path) : file(path) {}
    ~PartialFile()
    {
        if (!complete) {
            file.close();
            file.remove();
        }
    }
};

} // namespace

UpdateService::UpdateService(UpdateSettings settings, QObject* parent)
    : QObject(parent), _settings(std::move(settings)), _downloads(new Downloader)
{
}

UpdateService::~UpdateService()
{
    // A service may be let go from inside a reply's own signal (the abort that ends a
    // cancelled download resumes the awaiting caller right there): the manager, and with it
    // its replies, go on a later turn, once that signal has returned.
    _downloads->deleteLater();
}

QCoro::Task<QString> UpdateService::fetchFeed()
{
    const QUrl url = _settings.feedUrl;
    const qint64 cap = _settings.maxFeedBytes;
    // A redirect is followed as any plain client would, never from https to http.
    BoundedDownload* download =
        _downloads->get(QNetworkRequest(url), {cap, _settings.feedTimeout, {}}, {}, [url](const QUrl& next) {
            return isWebAddress(next) && (url.scheme() != QLatin1String("https") || next.scheme() == QLatin1String("https"));
        });
    QNetworkReply* reply = download->reply();
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });

    co_await reply;

    // Only locals from here on: the service may be gone by now.
    if (download->refusal() == BoundedDownload::Refusal::timedOut) {
        throw ApiFailure(ApiFailureKind::receiveTimeout, getOf(url), std::nullopt,
                         apiFailureKindName(ApiFailureKind::receiveTimeout), kFeed);
    }
    if (download->refusal() == BoundedDownload::Refusal::tooLarge) {
        throw refused(url, QStringLiteral("the feed is larger than %1 bytes").arg(cap), kFeed);
    }
    if (download->refusal() == BoundedDownload::Refusal::hopRefused) {
        throw refused(url, QStringLiteral("the feed redirects elsewhere"), kFeed);
    }
    if (auto failure = failureOf(reply, url, kFeed)) {
        throw *failure;
    }
    const QByteArray body = download->takeBody();
    co_return QString::fromUtf8(body);
}

QCoro::Task<UpdateCheckResult> UpdateService::checkForUpdate()
{
    QString failure;
    try {
        const QString feed = co_await fetchFeed();
        if (feed.isEmpty()) {
            co_return UpdateCheckResult{};
        }
        std::optional<UpdateInfo> offer = UpdateFeed::parseWindowsEnclosure(feed);
        if (!offer || !offer->isNewer()) {
            co_return UpdateCheckResult{};
        }
        co_return UpdateCheckResult{UpdateCheckStatus::available, std::move(offer), {}};
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    qCDebug(lcUpdate).noquote() << QStringLiteral("[Update] check failed: ") + failure;
    co_return UpdateCheckResult{UpdateCheckStatus::failed, std::nullopt, failure};
}

QCoro::Task<QString> UpdateService::download(UpdateInfo info, QString targetPath, std::shared_ptr<CancelToken> cancel,
                                              Progress onProgress)
{
    const QUrl url(info.url);
    // A new file: whatever was at the path before (an earlier attempt) is not reused.
    QFile::remove(targetPath);
    if (!UpdateFeed::isAllowedInstallerUrl(url)) {
        throw refused(url, QStringLiteral("installers are fetched over https only"), kInstaller);
    }
    if (cancel && cancel->isCancelled()) {
        throw ApiFailure(ApiFailureKind::cancelled, getOf(url), std::nullopt, apiFailureKindName(ApiFailureKind::cancelled), kInstaller);
    }
    auto target = std::make_unique<PartialFile>(targetPath);
    if (!target->file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        throw std::runtime_error("cannot create the installer file: " + target->file.errorString().toStdString());
    }

    // Progress is counted from what was written: the library's own progress signal is
    // held back for its first 100 ms and reports what arrived as the total at the end.
    auto written = std::make_shared<qint64>(0);
    auto writeFailed = std::make_shared<bool>(false);
    QFile* file = &target->file;
    const qint64 offered = info.length;
    // No more than the feed said the installer is; a feed that gives no length still
    // bounds it, far above any installer.
    const qint64 limit = offered > 0 ? offered : _settings.maxUnannouncedInstallerBytes;
    BoundedDownload* download = nullptr;
    auto store = [&download, file, writeFailed, written, onProgress, offered](const QByteArray& chunk) {
        if (file->write(chunk) != chunk.size()) {
            *writeFailed = true;
            return false;
        }
        *written += chunk.size();
        const QVariant announced = download->reply()->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = announced.isValid() && announced.toLongLong() >= 1 ? announced.toLongLong() : offered;
        if (total > 0 && onProgress && !chunk.isEmpty()) {
            onProgress(std::clamp(double(*written) / double(total), 0.0, 1.0));
        }
        return true;
    };
    // Every hop of a redirect must be an acceptable address too.
    download = _downloads->get(QNetworkRequest(url), {limit, _settings.downloadDeadline, _settings.downloadStallTimeout},
                               store, [](const QUrl& next) { return UpdateFeed::isAllowedInstallerUrl(next); });
    QNetworkReply* reply = download->reply();
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    if (cancel) {
        QObject::connect(cancel.get(), &CancelToken::cancelled, reply, [reply] { abortSoon(reply); });
    }

    co_await reply;

    if (cancel && cancel->isCancelled()) {
        throw ApiFailure(ApiFailureKind::cancelled, getOf(url), std::nullopt, apiFailureKindName(ApiFailureKind::cancelled), kInstaller);
    }
    switch (download->refusal()) {
    case BoundedDownload::Refusal::hopRefused:
        throw refused(url, QStringLiteral("redirected to an address that is not https"), kInstaller);
    case BoundedDownload::Refusal::tooLarge:
        throw refused(url, QStringLiteral("the installer is larger than the %1 bytes offered").arg(limit), kInstaller);
    case BoundedDownload::Refusal::stalled:
    case BoundedDownload::Refusal::timedOut:
        throw ApiFailure(ApiFailureKind::receiveTimeout, getOf(url), std::nullopt,
                         apiFailureKindName(ApiFailureKind::receiveTimeout), kInstaller);
    case BoundedDownload::Refusal::none:
        break;
    }
    if (*writeFailed) {
        throw std::runtime_error("cannot write the installer file: " + file->errorString().toStdString());
    }
    if (auto failure = failureOf(reply, url, kInstaller)) {
        throw *failure;
    }
    if (!file->flush()) {
        throw std::runtime_error("cannot write the installer file: " + file->errorString().toStdString());
    }
    // When the peer closes before the announced length, the library may end the reply
    // without an error, depending on which of its handlers notices the close first: a
    // truncated installer must never pass for a complete one.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && *written < announced.toLongLong()) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        throw ApiFailure(ApiFailureKind::connectionFailed, getOf(url), ApiFailureResponse{status, {}},
                         errorName(QNetworkReply::RemoteHostClosedError), kInstaller);
    }
    file->close();
    target->complete = true;
    co_return targetPath;
}

} // namespace ostrim
