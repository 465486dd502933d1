#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkDiskCache;

namespace ostrim {

// Network images (avatars, server icons, attachments) with a memory cache in front of a
// disk cache. Only http and https addresses are fetched; a failed load is silent, so the
// caller keeps showing its placeholder.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    // `diskCacheDir` empty: "images" under the per-user cache folder.
    explicit ImageLoader(QString diskCacheDir = {}, QObject* parent = nullptr);
    ~ImageLoader() override;

    // The application's loader, made on first use, unless a test installed its own.
    static ImageLoader& shared();
    // Installs the loader shared() returns (not owned); nullptr restores the default.
    static void setShared(ImageLoader* loader);

    // The image when it is in memory.
    std::optional<QImage> cached(const QUrl& url) const;

    // Calls onLoaded with the image once it is loaded, at once when it is in memory, and
    // never on failure or after `receiver` is destroyed (a null receiver: always).
    // Concurrent fetches of one address share one request.
    void fetch(const QUrl& url, QObject* receiver, std::function<void(const QImage&)> onLoaded);

    static bool isFetchable(const QUrl& url);

    // Abandon a transfer that stalls this long (milliseconds).
    void setTransferTimeout(int ms) { _transferTimeoutMs = ms; }
    // Memory cache budget in kilobytes of decoded pixels.
    void setMemoryBudgetKb(int kb) { _memory.setMaxCost(kb); }

Q_SIGNALS:
    // A request for `url` has ended (`loaded` false: failed, nothing kept).
    void settled(const QUrl& url, bool loaded);

private:
    struct Waiter {
        QPointer<QObject> receiver;
        bool guarded;
        std::function<void(const QImage&)> onLoaded;
    };

    QCoro::Task<> load(QUrl url);
    void finish(const QUrl& url, const QImage* image);

    QNetworkAccessManager* _network;
    QNetworkDiskCache* _disk;
    QCache<QUrl, QImage> _memory;
    QHash<QUrl, std::vector<Waiter>> _pending;
    int _transferTimeoutMs = 30000;
};

} // namespace ostrim
