#pragma once

// What the benchmarks share: figures from a list of times, the process's resident memory,
// a picture server and the local backend on threads of their own (so that serving costs
// the measured thread nothing), and a client signed in to that backend.

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QThread>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/network/network_config.h"
#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "core/state/container.h"
#include "core/storage/memory_secure_store.h"
#include "core/storage/plain_store.h"
#include "core/storage/token_storage.h"
#include "core/storage/token_storage_provider.h"
#include "features/auth/auth_notifier.h"
#include "tools/devbackend/dev_backend.h"

namespace ostrim::bench {

inline double percentile(std::vector<double> v, double p)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

inline double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// CPU time this thread has used, in ms. Beside a frame's wall time it tells the work of the
// frame from the time the thread waited for a core, which on a loaded machine is most of a
// slow frame.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Resident memory in MB, 0 where /proc is not there.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Runs a QObject-world on a thread of its own: `make` builds it there, `call` runs work
// there and waits for it.
class Worker {
public:
    explicit Worker(std::function<void()> make)
    {
        _thread.start();
        _context = new QObject;
        _context->moveToThread(&_thread);
        call(std::move(make));
    }
    ~Worker()
    {
        call([this] { delete _context; });
        _thread.quit();
        _thread.wait();
    }
    void call(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(_context, work, Qt::BlockingQueuedConnection);
    }
    void post(std::function<void()> work) { QMetaObject::invokeMethod(_context, std::move(work), Qt::QueuedConnection); }

private:
    QThread _thread;
    QObject* _context = nullptr;
};

// Pictures made at start and served over HTTP/1.1 from loopback: "/p/<n>.png" is photo-like
// (size given, a pool of distinct pictures behind endless addresses) and "/a/<n>.png" a
// square avatar. Every answer may be cached for an hour.
class PictureServer {
public:
    PictureServer(QSize pictureSize, int distinctPictures, int distinctAvatars)
    {
        for (int i = 0; i < distinctPictures; ++i) {
            _pictures.push_back(png(photo(pictureSize, i)));
        }
        for (int i = 0; i < distinctAvatars; ++i) {
            _avatars.push_back(png(photo(QSize(256, 256), 1000 + i)));
        }
        _worker = std::make_unique<Worker>([this] {
            _server = new QTcpServer;
            QObject::connect(_server, &QTcpServer::newConnection, _server, [this] {
                while (QTcpSocket* socket = _server->nextPendingConnection()) {
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
            _server->listen(QHostAddress::LocalHost, 0);
            _port = _server->serverPort();
        });
    }
    ~PictureServer()
    {
        _worker->call([this] { delete _server; });
    }

    QString picture(int n) const { return QStringLiteral("http://127.0.0.1:%1/p/%2.png").arg(_port).arg(n); }
    QString avatar(int n) const { return QStringLiteral("http://127.0.0.1:%1/a/%2.png").arg(_port).arg(n); }
    // A picture whose body never ends (bounded at 1 GB for the run's sake).
    QString endless(int n) const { return QStringLiteral("http://127.0.0.1:%1/e/%2.png").arg(_port).arg(n); }
    int served() const { return _served.load(); }
    qsizetype pictureBytes() const { return _pictures.front().size(); }

    // A smooth scene with some grain, so it compresses like a screenshot or a photo does.
    static QImage photo(QSize size, int seed)
    {
        QImage image(size, QImage::Format_RGB32);
        QRandomGenerator random(quint32(seed + 1));
        QPainter p(&image);
        QLinearGradient sky(0, 0, size.width(), size.height());
        sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
        sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 90));
        p.fillRect(image.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 40; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromHsv(random.bounded(360), 160, 200, 140));
            const int d = random.bounded(size.width() / 8, size.width() / 3);
            p.drawEllipse(random.bounded(size.width()) - d / 2, random.bounded(size.height()) - d / 2, d, d);
        }
        p.end();
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); x += 2) {
                const int grain = int(random.bounded(9)) - 4;
                const QRgb c = line[x];
                line[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                               std::clamp(qBlue(c) + grain, 0, 255));
            }
        }
        return image;
    }

private:
    static QByteArray png(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    void serve(QTcpSocket* socket)
    {
        QByteArray& pending = _buffers[socket];
        pending += socket->readAll();
        for (qsizetype end = pending.indexOf("\r\n\r\n"); end >= 0; end = pending.indexOf("\r\n\r\n")) {
            const QByteArray head = pending.left(end);
            pending.remove(0, end + 4);
            const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
            const QByteArray path = request.size() > 1 ? request.at(1) : QByteArray();
            const QByteArray* body = nullptr;
            bool ok = false;
            const int n = path.mid(3, path.size() - 7).toInt(&ok);
            if (ok && n >= 0 && path.startsWith("/e/")) {
                streamForever(socket);
                continue;
            }
            if (ok && n >= 0 && path.startsWith("/p/") && !_pictures.empty()) {
                body = &_pictures[size_t(n) % _pictures.size()];
            } else if (ok && n >= 0 && path.startsWith("/a/") && !_avatars.empty()) {
                body = &_avatars[size_t(n) % _avatars.size()];
            }
            if (!body) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                continue;
            }
            ++_served;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: max-age=3600\r\nContent-Length: "
                          + QByteArray::number(body->size()) + "\r\n\r\n");
            socket->write(*body);
        }
        if (!socket->isOpen()) {
            _buffers.remove(socket);
        }
    }

    // A PNG's first bytes, then filler for as long as the client reads.
    static void streamForever(QTcpSocket* socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n"
                      + QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000400000004000806000000"));
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qint64>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent] {
            if (*sent >= (qint64(1) << 30) || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (socket->bytesToWrite() < 1024 * 1024) {
                socket->write(QByteArray(256 * 1024, 'x'));
                *sent += 256 * 1024;
            }
        });
        timer->start(0);
    }

    std::vector<QByteArray> _pictures;
    std::vector<QByteArray> _avatars;
    std::unique_ptr<Worker> _worker;
    QTcpServer* _server = nullptr;
    QHash<QTcpSocket*, QByteArray> _buffers;
    std::atomic<quint16> _port{0};
    std::atomic<int> _served{0};
};

// The local backend, without demo data, on a thread of its own.
class BackendThread {
public:
    BackendThread()
        : _worker([this] {
              dev::DevBackendOptions options;
              options.demoData = false;
              _backend = new dev::DevBackend(options);
              if (!_backend->start()) {
                  qFatal("the local backend did not start");
              }
              _api = _backend->apiBase();
              _websocket = _backend->websocketUrl();
          })
    {
    }
    ~BackendThread()
    {
        _worker.call([this] { delete _backend; });
    }
    // Runs `work` with the backend on its thread and waits for it.
    void with(const std::function<void(dev::DevBackend&)>& work)
    {
        _worker.call([this, &work] { work(*_backend); });
    }
    void post(std::function<void(dev::DevBackend&)> work)
    {
        _worker.post([this, work = std::move(work)] { work(*_backend); });
    }
    QUrl apiBase() const { return _api; }
    QUrl websocketUrl() const { return _websocket; }

private:
    dev::DevBackend* _backend = nullptr;
    QUrl _api;
    QUrl _websocket;
    Worker _worker;
};

// A container wired to the backend, with tokens in memory, signed in and connected.
struct SignedInClient {
    state::Container c;
    MemoryPlainStore plain;

    SignedInClient(const BackendThread& backend, const QString& email, const QString& password)
    {
        auto tokens = std::make_shared<TokenStorage>(std::make_unique<MemorySecureStore>(),
                                                     [this]() -> PlainStore& { return plain; });
        c.overrideProvider(tokenStorageProvider.ref(), [tokens] {
            return std::make_unique<state::StateHolder<std::shared_ptr<TokenStorage>>>([tokens](auto&) { return tokens; });
        });
        const Endpoints endpoints{backend.apiBase(), backend.websocketUrl()};
        c.overrideProvider(endpointsProvider.ref(), [endpoints] {
            return std::make_unique<state::StateHolder<Endpoints>>([endpoints](auto&) { return endpoints; });
        });
        waitUntil([this] { return !c.read(authStateProvider.ref()).state().isLoading(); });
        QCoro::waitFor(c.read(authStateProvider.ref()).login(email, password));
        waitUntil([this] {
            return c.read(realtimeManagerProvider.ref()).value()->state() == ConnectionState::connected;
        });
    }

    // Runs the event loop until `done` holds; gives up loudly after `ms`.
    static void waitUntil(const std::function<bool()>& done, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) {
                qFatal("a benchmark waited in vain");
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

} // namespace ostrim::bench
