#include "core/platform/image_loader.h"

#include "core/network/web_address.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>

#include <qcoro/qcoronetworkreply.h>

namespace ostrim {

namespace {
QPointer<ImageLoader> installedLoader;
QPointer<ImageLoader> appLoader;
} // namespace

ImageLoader::ImageLoader(QString diskCacheDir, QObject* parent)
    : QObject(parent), _network(new QNetworkAccessManager(this)), _disk(new QNetworkDiskCache(this)), _memory(64 * 1024)
{
    if (diskCacheDir.isEmpty()) {
        diskCacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
    }
    _disk->setCacheDirectory(diskCacheDir);
    _disk->setMaximumCacheSize(200LL * 1024 * 1024);
    _network->setCache(_disk);
}

ImageLoader::~ImageLoader() = default;

ImageLoader& ImageLoader::shared()
{
    if (installedLoader) {
        return *installedLoader;
    }
    if (!appLoader) {
        // Owned by the application object, so it goes before the network stack does.
        appLoader = new ImageLoader({}, QCoreApplication::instance());
    }
    return *appLoader;
}

void ImageLoader::setShared(ImageLoader* loader) { installedLoader = loader; }

bool ImageLoader::isFetchable(const QUrl& url) { return isWebAddress(url); }

std::optional<QImage> ImageLoader::cached(const QUrl& url) const
{
    if (const QImage* image = _memory.object(url)) {
        return *image;
    }
    return std::nullopt;
}

void ImageLoader::fetch(const QUrl& url, QObject* receiver, std::function<void(const QImage&)> onLoaded)
{
    if (!isFetchable(url) || !onLoaded) {
        return;
    }
    if (const QImage* image = _memory.object(url)) {
        onLoaded(*image);
        return;
    }
    auto& waiters = _pending[url];
    const bool first = waiters.empty();
    waiters.push_back({receiver, receiver != nullptr, std::move(onLoaded)});
    if (first) {
        load(url);
    }
}

QCoro::Task<> ImageLoader::load(QUrl url)
{
    QPointer<ImageLoader> self(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(_transferTimeoutMs);
    QNetworkReply* reply = _network->get(request);
    co_await qCoro(reply).waitForFinished();
    if (!self) {
        co_return;
    }
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        image = QImage::fromData(reply->readAll());
    }
    if (image.isNull()) {
        // Nothing of a failed load is kept, so the next fetch asks the server again.
        _disk->remove(url);
        finish(url, nullptr);
    } else {
        finish(url, &image);
    }
}

void ImageLoader::finish(const QUrl& url, const QImage* image)
{
    std::vector<Waiter> waiters = _pending.take(url);
    if (!image) {
        Q_EMIT settled(url, false);
        return;
    }
    const qsizetype kb = std::max<qsizetype>(1, image->sizeInBytes() / 1024);
    _memory.insert(url, new QImage(*image), int(std::min<qsizetype>(kb, std::numeric_limits<int>::max())));
    QPointer<ImageLoader> self(this);
    for (const Waiter& w : waiters) {
        if (w.guarded && !w.receiver) {
            continue;
        }
        w.onLoaded(*image);
        if (!self) {
            return;
        }
    }
    Q_EMIT settled(url, true);
}

} // namespace ostrim
