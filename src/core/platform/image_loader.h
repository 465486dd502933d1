#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QThreadPool>
#include <QUrl>

#include "core/network/bounded_download.h"

class QThread;

namespace ostrim {

// A picture as it is drawn: the box it fills, at the screen's pixel ratio, and its shape.
struct PictureSpec {
    enum class Fit {
        cover, // scaled to cover the box, the overflow cut evenly from both sides
        width, // as it is, or narrowed to the box's width (the height follows)
    };
    QUrl url;
    QSize size; // logical pixels
    qreal devicePixelRatio = 1;
    Fit fit = Fit::cover;
    bool circle = false;
    qreal cornerRadius = 0; // logical pixels

    QString key() const;
    bool operator==(const PictureSpec&) const = default;
};

// Where pictures are fetched from without the user asking for each: the backend's own origin
// and the media hosts the build names. Any other address is shown as a link instead, so a
// message's author cannot make every reader's client call a host of the author's choosing.
// An address on loopback, link-local or a private network is refused unless it is the
// backend's own: a picture must not reach the services on the reader's machine or network.
class PictureSources {
public:
    PictureSources() = default;
    PictureSources(QUrl backend, QList<QUrl> mediaOrigins);
    // The current backend's origin and the build's media origins beside it.
    static PictureSources current();

    bool allows(const QUrl& url) const;

    // An origin as it is compared: the scheme and host in lowercase, the port filled in.
    struct Origin {
        QString scheme;
        QString host;
        int port = -1;
        bool operator==(const Origin&) const = default;
    };

private:
    QUrl _backendBase;
    Origin _backend;
    QList<Origin> _media;
};

// Decodes `bytes` into the picture `spec` asks for, ready to draw at its size: read at the
// scaled size, cut and shaped, with the pixel ratio set. Never more pixels than the box
// holds, whatever the picture's proportions. Null when the bytes are no image. Safe on any
// thread.
QImage decodePicture(const QByteArray& bytes, const PictureSpec& spec);

// Network images (avatars, server icons, attachments) in front of a disk cache. Pictures are
// decoded and scaled on a pool of worker threads, never on the UI thread, and kept ready to
// draw within a memory budget. Only http and https addresses its sources allow are fetched,
// each under the same bounds (size, whole-transfer deadline, decode allocation); a failed
// load is silent, so the caller keeps showing its placeholder, and a refused one (too large,
// too slow, no picture) is not asked for again. The most recent requests go first, and a
// request whose receivers have all gone is dropped.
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

    // The largest picture taken in: the largest file the backend takes, so every uploaded
    // picture can be shown.
    static constexpr qint64 kMaxPictureBytes = 25LL * 1024 * 1024;

    // Fixed sources in place of the current backend's and the build's.
    void setSources(PictureSources sources) { _sources = std::move(sources); }
    // An address this loader fetches.
    bool isFetchable(const QUrl& url) const;

    // The picture when it is ready (a null pixmap otherwise, also for an address that
    // cannot be fetched). When it is not, it is asked for and `onReady` runs on this thread
    // once it is, unless `receiver` is destroyed first (a null receiver: always). A receiver
    // waits once per picture however often it asks.
    QPixmap picture(const PictureSpec& spec, QObject* receiver, std::function<void()> onReady);

    // The pixel size of the image at `url` once its data has arrived; until then it is asked
    // for and `onKnown` runs as above.
    std::optional<QSize> naturalSize(const QUrl& url, QObject* receiver, std::function<void()> onKnown);

    // The whole image, decoded off the UI thread: onLoaded runs once it is, never on
    // failure or after `receiver` is destroyed (a null receiver: always). Concurrent fetches
    // of one address share one request.
    void fetch(const QUrl& url, QObject* receiver, std::function<void(const QImage&)> onLoaded);
    // The bytes themselves, under the same bounds (an animated picture plays from them):
    // `onBytes` runs as onLoaded does, never on failure.
    void fetchBytes(const QUrl& url, QObject* receiver, std::function<void(const QByteArray&)> onBytes);

    // Abandon a transfer not over within this long (milliseconds), however it trickles in,
    // so that slow hosts cannot hold the transfer slots.
    void setTransferDeadline(int ms) { _transferDeadlineMs = ms; }
    // Budget of the bytes kept on disk, in kilobytes; the oldest go first.
    void setDiskBudgetKb(qint64 kb);
    // Budget of the pictures kept ready to draw, in kilobytes of pixels.
    void setMemoryBudgetKb(int kb) { _pictures.setMaxCost(kb); }
    // Pictures being fetched or decoded, or waiting for their turn.
    int pendingCount() const { return int(_decodes.size() + _fetches.size()); }

Q_SIGNALS:
    // A request for `url` has ended (`loaded` false: failed, nothing kept).
    void settled(const QUrl& url, bool loaded);

private:
    struct Waiter {
        QPointer<QObject> receiver;
        bool guarded;
        std::function<void(const QImage&)> done;
    };
    struct Fetch {
        bool started = false;
        qint64 order = 0;
        QSet<QString> decodes;
        std::vector<Waiter> sizeWaiters;
    };
    struct Decode {
        PictureSpec spec;
        bool whole = false; // the image as it is, handed out and not kept
        bool running = false;
        qint64 order = 0;
        std::vector<Waiter> waiters;
    };

    static void addWaiter(std::vector<Waiter>& waiters, QObject* receiver, std::function<void(const QImage&)> done);
    static bool anyoneWaits(const std::vector<Waiter>& waiters);
    void request(const QString& key, const PictureSpec& spec, bool whole, QObject* receiver,
                 std::function<void(const QImage&)> done);
    void needBytes(const QUrl& url, const QString& decodeKey);
    void pumpFetches();
    void pumpDecodes();
    void trimQueues();
    void dropDecode(const QString& key);
    void load(const QUrl& url);
    void fetched(const QUrl& url, const QByteArray* bytes, bool refused);
    void decoded(const QString& key, const QImage& image);
    bool failedRecently(const QUrl& url);
    void remember(const QUrl& url, bool refused);
    DownloadLimits limits() const;
    // Asked at every paint of every picture: the current backend's are made again only when
    // it changes.
    const PictureSources& sources() const;

    // The network and its disk cache live on a thread of their own.
    QThread* _networkThread;
    QObject* _transfers;
    QThreadPool _pool;
    QCache<QUrl, QByteArray> _bytes;   // what arrived, for pictures of other sizes
    QCache<QString, QPixmap> _pictures; // ready to draw
    QHash<QUrl, QSize> _natural;
    QHash<QUrl, qint64> _failedAt;
    QSet<QUrl> _refused;
    std::optional<PictureSources> _sources;
    mutable QUrl _currentFor;
    mutable PictureSources _current;
    QHash<QUrl, Fetch> _fetches;
    QHash<QString, Decode> _decodes;
    int _fetching = 0;
    int _decoding = 0;
    qint64 _order = 0;
    int _transferDeadlineMs = 20000;
};

} // namespace ostrim
