#include "core/platform/image_loader.h"

#include "core/network/bounded_download.h"
#include "core/network/build_settings.h"
#include "core/network/web_address.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace ostrim {

namespace {

QPointer<ImageLoader> installedLoader;
QPointer<ImageLoader> appLoader;

// Transfers at once (what one host is given anyway); requests waiting beyond the queue's
// bound are dropped oldest first: the pictures scrolled past long ago.
constexpr int kParallelFetches = 6;
constexpr int kQueueBound = 192;
// A picture that failed on the way is not asked for again by paints within this time; one
// that was refused is not asked for again at all.
constexpr qint64 kFailureMemoryMs = 15000;
constexpr qsizetype kRememberedRefusals = 4096;
// A transfer that goes silent this long has stalled.
constexpr std::chrono::milliseconds kPictureStall{10000};
// What one decode may allocate, in megabytes: a 4096 by 4096 picture with its alpha and
// more, far beyond any box on screen; a picture that declares more is refused unread.
constexpr int kDecodeAllocationMb = 128;

int kilobytes(qsizetype bytes)
{
    return int(std::clamp<qsizetype>(bytes / 1024, 1, std::numeric_limits<int>::max()));
}

qint64 nowMs() { return QDeadlineTimer::current().deadline(); }

// The network's disk cache trims itself, when it runs over its size, by listing and
// measuring every file it holds and removing the oldest, all on the thread that stores:
// with a full cache that held the UI thread for a frame and more every few pictures. This
// one trims on a worker the same way (oldest first, down to nine tenths of the size) and
// counts what is stored meanwhile; files still being written are left alone.
class TrimmedDiskCache : public QNetworkDiskCache {
public:
    explicit TrimmedDiskCache(QObject* parent) : QNetworkDiskCache(parent) {}
    ~TrimmedDiskCache() override { _trim.waitForFinished(); }

    void insert(QIODevice* device) override
    {
        // As the cache counts an item: its data and about a kilobyte of headers.
        const qint64 item = device->size() + 1024;
        QNetworkDiskCache::insert(device);
        // The cache asks for a trim before the item's file is in place, so the item is
        // counted, and the size looked at, once it is: counted earlier, a pass that measured
        // the folder just before the file landed would lose it, and the last item of a run
        // could leave the folder over its size with nothing to ask for another pass.
        _landed += item;
        trimIfOver();
    }

    void clear() override
    {
        _trim.waitForFinished();
        QNetworkDiskCache::clear();
        _measured = -_landed.load();
    }

    qint64 expire() override
    {
        trimIfOver();
        return std::max<qint64>(known(), 0);
    }

private:
    // What the folder holds: what a pass measured, plus what landed after it began. A file
    // that landed while a pass was measuring may be counted twice, which only brings the
    // next pass sooner.
    qint64 known() const
    {
        const qint64 measured = _measured.load();
        return measured == kUnmeasured ? -1 : measured + _landed.load();
    }

    void trimIfOver()
    {
        const qint64 size = known();
        bool idle = false;
        if ((size >= 0 && size < maximumCacheSize()) || !_trimming.compare_exchange_strong(idle, true)) {
            return;
        }
        _trim.waitForFinished();
        _trim = QtConcurrent::run([this, dir = cacheDirectory(), max = maximumCacheSize()] {
            // A store that lands while this worker holds the trimming flag has its own request
            // turned away, so the worker looks again after letting the flag go, and takes it
            // back if no store has. A few passes at most, should files refuse to go.
            int passes = 0;
            for (;;) {
                while (passes < 4) {
                    ++passes;
                    const qint64 before = _landed.load();
                    _measured = trim(dir, max, max * 9 / 10) - before;
                    if (known() < max) {
                        break;
                    }
                }
                _trimming = false;
                bool idle = false;
                if (passes >= 4 || known() < max || !_trimming.compare_exchange_strong(idle, true)) {
                    break;
                }
            }
        });
    }

    // The bytes left in `dir` once, if it holds `max` or more, the oldest items are removed
    // until it holds less than `goal`.
    static qint64 trim(const QString& dir, qint64 max, qint64 goal)
    {
        struct Item {
            QDateTime at;
            QString path;
            qint64 size;
        };
        std::vector<Item> items;
        qint64 total = 0;
        QDirIterator it(dir, {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/prepared/"))) {
                continue;
            }
            const QFileInfo info = it.fileInfo();
            const QDateTime born = info.fileTime(QFile::FileBirthTime);
            items.push_back({born.isValid() ? born : info.fileTime(QFile::FileMetadataChangeTime), path, info.size()});
            total += info.size();
        }
        if (total < max) {
            return total;
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.at < b.at; });
        for (const Item& item : items) {
            if (total < goal) {
                break;
            }
            if (QFile::remove(item.path)) {
                total -= item.size;
            }
        }
        return total;
    }

    static constexpr qint64 kUnmeasured = std::numeric_limits<qint64>::min();
    std::atomic<qint64> _measured{kUnmeasured}; // a pass's measure less what had landed before it
    std::atomic<qint64> _landed{0};             // all that ever landed, only growing
    std::atomic<bool> _trimming{false};
    QFuture<void> _trim;
};

// The network and its disk cache, run on a thread of their own: a picture's bytes are read
// from the socket, written to the disk and read back from it there, copies of a quarter of
// a megabyte and more each that used to land in the UI thread's frames. Every call runs on
// that thread; answers go back to the thread of the receiver given.
class Transfers : public QObject {
public:
    Transfers(QString diskCacheDir, qint64 diskBudget) : _dir(std::move(diskCacheDir)), _budget(diskBudget) {}

    // `done` gets the body of a successful answer, or empty bytes and whether the picture
    // was refused (too large, too slow, led elsewhere) rather than failed on the way.
    void get(const QUrl& url, DownloadLimits limits, BoundedDownload::HopCheck hopCheck, QObject* receiver,
             std::function<void(const QByteArray&, bool refused)> done)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        BoundedDownload* download = downloads()->get(request, limits, {}, std::move(hopCheck));
        connect(download, &BoundedDownload::ended, this, [download, receiver, done = std::move(done)] {
            download->reply()->deleteLater();
            const QByteArray bytes = download->succeeded() ? download->takeBody() : QByteArray();
            const bool refused = download->refusal() != BoundedDownload::Refusal::none;
            QMetaObject::invokeMethod(receiver, [done, bytes, refused] { done(bytes, refused); }, Qt::QueuedConnection);
        });
    }
    void forget(const QUrl& url) { cache()->remove(url); }
    void setBudget(qint64 bytes)
    {
        _budget = bytes;
        if (_disk) {
            _disk->setMaximumCacheSize(bytes);
        }
    }

private:
    QNetworkDiskCache* cache()
    {
        if (!_disk) {
            _disk = new TrimmedDiskCache(this);
            _disk->setCacheDirectory(_dir);
            _disk->setMaximumCacheSize(_budget);
        }
        return _disk;
    }
    Downloader* downloads()
    {
        if (!_downloads) {
            _downloads = new Downloader(this);
            _downloads->setCache(cache());
        }
        return _downloads;
    }

    QString _dir;
    qint64 _budget;
    QNetworkDiskCache* _disk = nullptr;
    Downloader* _downloads = nullptr;
};

// Runs `call` with the transfers on their thread.
template <typename Call>
void onNetworkThread(QObject* transfers, Call call)
{
    QMetaObject::invokeMethod(
        transfers, [transfers, call = std::move(call)] { call(*static_cast<Transfers*>(transfers)); },
        Qt::QueuedConnection);
}

QSize devicePixels(QSizeF logical, qreal ratio)
{
    return QSize(std::max(1, int(std::ceil(logical.width() * ratio))), std::max(1, int(std::ceil(logical.height() * ratio))));
}

} // namespace

QString PictureSpec::key() const
{
    return url.toString() + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x')
           + QString::number(size.height()) + QLatin1Char('@') + QString::number(devicePixelRatio)
           + (fit == Fit::cover ? QLatin1String("c") : QLatin1String("w")) + (circle ? QLatin1String("o") : QString())
           + (cornerRadius > 0 ? QLatin1Char('r') + QString::number(cornerRadius) : QString());
}

QImage decodePicture(const QByteArray& bytes, const PictureSpec& spec)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    const qreal ratio = spec.devicePixelRatio > 0 ? spec.devicePixelRatio : 1;
    if (natural.isValid() && !natural.isEmpty() && spec.size.isValid()) {
        if (spec.fit == PictureSpec::Fit::cover && !spec.size.isEmpty()) {
            // Cut the part of the picture that covers the box first and scale only that: a
            // long thin picture scaled to cover a box whole was the box's height times its
            // proportions, gigabytes for a 1 by 60000 one.
            const QSize target = devicePixels(spec.size, ratio);
            const qreal scale = std::max(qreal(target.width()) / natural.width(), qreal(target.height()) / natural.height());
            const QSize cut(std::clamp(int(std::lround(target.width() / scale)), 1, natural.width()),
                            std::clamp(int(std::lround(target.height() / scale)), 1, natural.height()));
            reader.setClipRect(QRect(QPoint((natural.width() - cut.width()) / 2, (natural.height() - cut.height()) / 2), cut));
            reader.setScaledSize(target);
        } else if (spec.fit == PictureSpec::Fit::width && spec.size.width() > 0) {
            // Narrowed to the box's width and, when the box has a height, never taller.
            const QSize box = devicePixels(spec.size, ratio);
            qreal scale = std::min<qreal>(1, qreal(box.width()) / natural.width());
            if (spec.size.height() > 0) {
                scale = std::min(scale, qreal(box.height()) / natural.height());
            }
            if (scale < 1) {
                reader.setScaledSize(QSize(std::max(1, int(std::lround(natural.width() * scale))),
                                           std::max(1, int(std::lround(natural.height() * scale)))));
            }
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    if (spec.circle || spec.cornerRadius > 0) {
        QImage shaped(image.size(), QImage::Format_ARGB32_Premultiplied);
        shaped.fill(Qt::transparent);
        QPainter p(&shaped);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        if (spec.circle) {
            clip.addEllipse(QRectF(shaped.rect()));
        } else {
            clip.addRoundedRect(QRectF(shaped.rect()), spec.cornerRadius * ratio, spec.cornerRadius * ratio);
        }
        p.setClipPath(clip);
        p.drawImage(0, 0, image);
        p.end();
        image = std::move(shaped);
    } else {
        // The formats the screen draws fastest.
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

ImageLoader::ImageLoader(QString diskCacheDir, QObject* parent)
    : QObject(parent),
      _networkThread(new QThread(this)),
      _bytes(32 * 1024), // room for the largest picture taken in
      _pictures(32 * 1024)
{
    QImageReader::setAllocationLimit(kDecodeAllocationMb);
    if (diskCacheDir.isEmpty()) {
        diskCacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
    }
    _transfers = new Transfers(diskCacheDir, 200LL * 1024 * 1024);
    _transfers->moveToThread(_networkThread);
    connect(_networkThread, &QThread::finished, _transfers, &QObject::deleteLater);
    _networkThread->setObjectName(QStringLiteral("image transfers"));
    _networkThread->start();
    // Half the cores at most: the UI thread and the network keep theirs.
    _pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    _pool.setExpiryTimeout(5000);
}

void ImageLoader::setDiskBudgetKb(qint64 kb)
{
    onNetworkThread(_transfers, [bytes = kb * 1024](Transfers& t) { t.setBudget(bytes); });
}

ImageLoader::~ImageLoader()
{
    // Transfers under way are abandoned with the network; answers already on their way here
    // go with this object.
    _networkThread->quit();
    _networkThread->wait();
    _pool.clear();
    _pool.waitForDone();
}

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

namespace {

PictureSources::Origin originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return {scheme, url.host().toLower(), url.port(scheme == QLatin1String("https") ? 443 : 80)};
}

// An address of this machine, of the link or of a private network, written as such.
bool isLocalAddress(const QString& host)
{
    QHostAddress address;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive)) {
        return true;
    }
    if (!address.setAddress(host)) {
        return false;
    }
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        // 0/8, 10/8, 100.64/10 (carrier-grade), 172.16/12, 192.168/16; loopback and the link below.
        const bool privateUse = (v4 >> 24) == 0 || (v4 >> 24) == 10 || (v4 >> 22) == ((100u << 2) | 1u)
                                || (v4 >> 20) == ((172u << 4) | 1u) || (v4 >> 16) == ((192u << 8) | 168u);
        if (privateUse) {
            return true;
        }
        address = QHostAddress(v4);
    }
    return address.isLoopback() || address.isLinkLocal() || address.isSiteLocal() || address.isUniqueLocalUnicast()
           || address.isNull() || address == QHostAddress::AnyIPv6;
}

} // namespace

PictureSources::PictureSources(QUrl backend, QList<QUrl> mediaOrigins)
    : _backendBase(std::move(backend)), _backend(originOf(_backendBase))
{
    for (const QUrl& origin : mediaOrigins) {
        _media << originOf(origin);
    }
}

PictureSources PictureSources::current() { return {currentBackend(), BuildSettings::mediaOrigins()}; }

bool PictureSources::allows(const QUrl& url) const
{
    if (!isWebAddress(url) || !url.userInfo().isEmpty()) {
        return false;
    }
    const Origin origin = originOf(url);
    if (!_backend.host.isEmpty() && origin == _backend) {
        return true;
    }
    return _media.contains(origin) && !isLocalAddress(origin.host);
}

const PictureSources& ImageLoader::sources() const
{
    if (_sources) {
        return *_sources;
    }
    if (const QUrl backend = currentBackend(); backend != _currentFor || _currentFor.isEmpty()) {
        _currentFor = backend;
        _current = PictureSources::current();
    }
    return _current;
}

bool ImageLoader::isFetchable(const QUrl& url) const { return sources().allows(url); }

DownloadLimits ImageLoader::limits() const
{
    return {kMaxPictureBytes, std::chrono::milliseconds(_transferDeadlineMs), std::min(kPictureStall, std::chrono::milliseconds(_transferDeadlineMs))};
}

void ImageLoader::remember(const QUrl& url, bool refused)
{
    if (!refused) {
        _failedAt.insert(url, nowMs());
        return;
    }
    if (_refused.size() >= kRememberedRefusals) {
        _refused.clear();
    }
    _refused.insert(url);
}

void ImageLoader::addWaiter(std::vector<Waiter>& waiters, QObject* receiver, std::function<void(const QImage&)> done)
{
    if (!done) {
        return;
    }
    if (receiver && std::any_of(waiters.cbegin(), waiters.cend(),
                                [receiver](const Waiter& w) { return w.guarded && w.receiver == receiver; })) {
        return;
    }
    waiters.push_back({receiver, receiver != nullptr, std::move(done)});
}

bool ImageLoader::anyoneWaits(const std::vector<Waiter>& waiters)
{
    return std::any_of(waiters.cbegin(), waiters.cend(), [](const Waiter& w) { return !w.guarded || w.receiver; });
}

bool ImageLoader::failedRecently(const QUrl& url)
{
    if (_refused.contains(url)) {
        return true;
    }
    const auto it = _failedAt.constFind(url);
    if (it == _failedAt.cend()) {
        return false;
    }
    if (nowMs() - *it < kFailureMemoryMs) {
        return true;
    }
    _failedAt.erase(it);
    return false;
}

QPixmap ImageLoader::picture(const PictureSpec& spec, QObject* receiver, std::function<void()> onReady)
{
    if (spec.size.isEmpty()) {
        return {};
    }
    // What is ready was fetched under the rules already; every paint asks, so it goes first.
    const QString key = spec.key();
    if (const QPixmap* ready = _pictures.object(key)) {
        return *ready;
    }
    if (!isFetchable(spec.url) || failedRecently(spec.url)) {
        return {};
    }
    request(key, spec, false, receiver, onReady ? [onReady](const QImage&) { onReady(); } : std::function<void(const QImage&)>());
    return {};
}

std::optional<QSize> ImageLoader::naturalSize(const QUrl& url, QObject* receiver, std::function<void()> onKnown)
{
    if (const auto it = _natural.constFind(url); it != _natural.cend()) {
        return *it;
    }
    if (!isFetchable(url) || failedRecently(url)) {
        return std::nullopt;
    }
    Fetch& fetch = _fetches[url];
    fetch.order = ++_order;
    addWaiter(fetch.sizeWaiters, receiver, onKnown ? [onKnown](const QImage&) { onKnown(); } : std::function<void(const QImage&)>());
    pumpFetches();
    trimQueues();
    return std::nullopt;
}

void ImageLoader::fetch(const QUrl& url, QObject* receiver, std::function<void(const QImage&)> onLoaded)
{
    if (!isFetchable(url) || !onLoaded) {
        return;
    }
    PictureSpec whole;
    whole.url = url;
    request(QStringLiteral("whole|") + url.toString(), whole, true, receiver, std::move(onLoaded));
}

void ImageLoader::request(const QString& key, const PictureSpec& spec, bool whole, QObject* receiver,
                          std::function<void(const QImage&)> done)
{
    const bool fresh = !_decodes.contains(key);
    Decode& decode = _decodes[key];
    if (fresh) {
        decode.spec = spec;
        decode.whole = whole;
    }
    decode.order = ++_order;
    addWaiter(decode.waiters, receiver, std::move(done));
    if (decode.running) {
        return;
    }
    if (_bytes.contains(spec.url)) {
        pumpDecodes();
    } else {
        needBytes(spec.url, key);
    }
    trimQueues();
}

void ImageLoader::needBytes(const QUrl& url, const QString& decodeKey)
{
    Fetch& fetch = _fetches[url];
    fetch.order = ++_order;
    fetch.decodes.insert(decodeKey);
    pumpFetches();
}

void ImageLoader::pumpFetches()
{
    while (_fetching < kParallelFetches) {
        // The most recently wanted first: what is on screen now.
        QUrl next;
        qint64 best = -1;
        QList<QUrl> unwanted;
        for (auto it = _fetches.cbegin(); it != _fetches.cend(); ++it) {
            if (it->started) {
                continue;
            }
            const bool wanted = anyoneWaits(it->sizeWaiters)
                                || std::any_of(it->decodes.cbegin(), it->decodes.cend(), [this](const QString& key) {
                                       const auto d = _decodes.constFind(key);
                                       return d != _decodes.cend() && anyoneWaits(d->waiters);
                                   });
            if (!wanted) {
                unwanted << it.key();
            } else if (it->order > best) {
                best = it->order;
                next = it.key();
            }
        }
        // Nobody is left to show what these would bring.
        for (const QUrl& url : unwanted) {
            const QSet<QString> keys = _fetches.take(url).decodes;
            for (const QString& key : keys) {
                dropDecode(key);
            }
        }
        if (best < 0) {
            return;
        }
        _fetches[next].started = true;
        ++_fetching;
        load(next);
    }
}

void ImageLoader::dropDecode(const QString& key)
{
    const auto it = _decodes.find(key);
    if (it == _decodes.end() || it->running) {
        return;
    }
    const QUrl url = it->spec.url;
    _decodes.erase(it);
    if (auto f = _fetches.find(url); f != _fetches.end()) {
        f->decodes.remove(key);
    }
}

void ImageLoader::trimQueues()
{
    auto waitingFetches = [this] {
        return std::count_if(_fetches.cbegin(), _fetches.cend(), [](const Fetch& f) { return !f.started; });
    };
    while (waitingFetches() > kQueueBound) {
        auto oldest = _fetches.end();
        for (auto it = _fetches.begin(); it != _fetches.end(); ++it) {
            if (!it->started && (oldest == _fetches.end() || it->order < oldest->order)) {
                oldest = it;
            }
        }
        const QSet<QString> keys = oldest->decodes;
        _fetches.erase(oldest);
        for (const QString& key : keys) {
            dropDecode(key);
        }
    }
    auto waitingDecodes = [this] {
        return std::count_if(_decodes.cbegin(), _decodes.cend(), [](const Decode& d) { return !d.running; });
    };
    while (waitingDecodes() > kQueueBound) {
        QString oldest;
        qint64 order = std::numeric_limits<qint64>::max();
        for (auto it = _decodes.cbegin(); it != _decodes.cend(); ++it) {
            if (!it->running && it->order < order) {
                order = it->order;
                oldest = it.key();
            }
        }
        dropDecode(oldest);
    }
}

void ImageLoader::pumpDecodes()
{
    while (_decoding < _pool.maxThreadCount()) {
        QString next;
        qint64 best = -1;
        QList<QString> abandoned;
        QList<std::pair<QUrl, QString>> refetch;
        for (auto it = _decodes.cbegin(); it != _decodes.cend(); ++it) {
            if (it->running) {
                continue;
            }
            if (!_bytes.contains(it->spec.url)) {
                // Its data left the memory budget before its turn came: the disk cache has it.
                if (!_fetches.contains(it->spec.url)) {
                    refetch.append({it->spec.url, it.key()});
                }
                continue;
            }
            if (!anyoneWaits(it->waiters)) {
                abandoned << it.key();
            } else if (it->order > best) {
                best = it->order;
                next = it.key();
            }
        }
        for (const QString& key : abandoned) {
            dropDecode(key);
        }
        for (const auto& [url, key] : refetch) {
            needBytes(url, key);
        }
        if (best < 0) {
            return;
        }
        Decode& decode = _decodes[next];
        decode.running = true;
        ++_decoding;
        const QByteArray bytes = *_bytes.object(decode.spec.url);
        const PictureSpec spec = decode.spec;
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, next] {
            watcher->deleteLater();
            decoded(next, watcher->result());
        });
        watcher->setFuture(QtConcurrent::run(&_pool, [bytes, spec, whole = decode.whole] {
            return whole ? QImage::fromData(bytes) : decodePicture(bytes, spec);
        }));
    }
}

void ImageLoader::load(const QUrl& url)
{
    onNetworkThread(_transfers, [url, limits = limits(), allowed = sources(), self = this](Transfers& t) {
        t.get(url, limits, [allowed](const QUrl& next) { return allowed.allows(next); }, self,
              [self, url](const QByteArray& bytes, bool refused) {
                  --self->_fetching;
                  self->fetched(url, bytes.isEmpty() ? nullptr : &bytes, refused);
              });
    });
}

void ImageLoader::fetchBytes(const QUrl& url, QObject* receiver, std::function<void(const QByteArray&)> onBytes)
{
    if (!isFetchable(url) || !onBytes) {
        return;
    }
    QPointer<QObject> guard(receiver);
    onNetworkThread(_transfers, [url, limits = limits(), allowed = sources(), self = this, guard, guarded = receiver != nullptr,
                                 onBytes = std::move(onBytes)](Transfers& t) {
        t.get(url, limits, [allowed](const QUrl& next) { return allowed.allows(next); }, self,
              [guard, guarded, onBytes](const QByteArray& bytes, bool) {
                  if (!bytes.isEmpty() && (!guarded || guard)) {
                      onBytes(bytes);
                  }
              });
    });
}

void ImageLoader::fetched(const QUrl& url, const QByteArray* bytes, bool refused)
{
    Fetch fetch = _fetches.take(url);
    std::optional<QSize> size;
    if (bytes) {
        // Only the header is read here; the pixels are decoded on the pool.
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (reader.canRead() && reader.size().isValid()) {
            size = reader.size();
        } else {
            refused = true; // no picture: asking again brings the same bytes
        }
    }
    if (!size) {
        // Nothing of a failed load is kept, so the next fetch asks the server again.
        onNetworkThread(_transfers, [url](Transfers& t) { t.forget(url); });
        remember(url, refused);
        for (const QString& key : std::as_const(fetch.decodes)) {
            _decodes.remove(key);
        }
        Q_EMIT settled(url, false);
        pumpFetches();
        return;
    }
    _failedAt.remove(url);
    _refused.remove(url);
    _bytes.insert(url, new QByteArray(*bytes), kilobytes(bytes->size()));
    if (_natural.size() > 4096) {
        _natural.clear();
    }
    _natural.insert(url, *size);
    QPointer<ImageLoader> self(this);
    for (const Waiter& w : fetch.sizeWaiters) {
        if (!w.guarded || w.receiver) {
            w.done(QImage());
            if (!self) {
                return;
            }
        }
    }
    Q_EMIT settled(url, true);
    if (!self) {
        return;
    }
    pumpDecodes();
    pumpFetches();
}

void ImageLoader::decoded(const QString& key, const QImage& image)
{
    --_decoding;
    Decode decode = _decodes.take(key);
    if (image.isNull()) {
        _bytes.remove(decode.spec.url);
        _natural.remove(decode.spec.url);
        onNetworkThread(_transfers, [url = decode.spec.url](Transfers& t) { t.forget(url); });
        remember(decode.spec.url, true);
    } else if (!decode.whole && !_pictures.insert(key, new QPixmap(QPixmap::fromImage(image)), kilobytes(image.sizeInBytes()))) {
        // Larger than all the memory kept for pictures: decoding it again at every paint
        // would only repeat this, so it is shown as failed.
        remember(decode.spec.url, true);
    }
    QPointer<ImageLoader> self(this);
    if (!image.isNull()) {
        for (const Waiter& w : decode.waiters) {
            if (!w.guarded || w.receiver) {
                w.done(image);
                if (!self) {
                    return;
                }
            }
        }
    }
    pumpDecodes();
}

} // namespace ostrim
