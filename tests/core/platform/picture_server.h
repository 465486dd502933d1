#pragma once

// A picture server on loopback that holds every request until the test lets it go, so a
// view is seen with its placeholders first and the pictures arrive when the test says. Some
// addresses answer at once the way a hostile server does instead.

#include <memory>

#include <QBuffer>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace ostrim::test {

class PictureServer {
public:
    PictureServer()
    {
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { take(socket); });
            }
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }

    // Serves `image` as a PNG at `path`.
    void add(const QString& path, const QImage& image)
    {
        QBuffer buffer(&_images[path]);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    enum class Hostile {
        endless,     // a picture's first bytes, then more for ever, no length given
        hugeLength,  // announces four gigabytes, then sends for ever
        drip,        // a picture's first bytes, then one byte every tenth of a second
    };
    // Answers requests for `path` at once, as `kind` says. Each answer is bounded for the
    // test's sake (256 MB, a minute) but far beyond what a client should take.
    void addHostile(const QString& path, Hostile kind) { _hostile.insert(path, kind); }
    // Answers requests for `path` at once with a redirect to `target`.
    void addRedirect(const QString& path, const QString& target) { _redirects.insert(path, target); }
    // The client hung up on an answer for `path` before it ended.
    bool hungUp(const QString& path) const { return _hungUp.contains(path); }
    // The bytes of hostile answers for `path` handed to the connection so far.
    qint64 sent(const QString& path) const { return _sent.value(path); }
    // The header lines of the last request for `path`, lowercased.
    QByteArray headers(const QString& path) const { return _headers.value(path); }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path);
    }
    // Requests that arrived and wait for release().
    QStringList held() const
    {
        QStringList paths;
        for (const Held& h : _held) {
            paths << h.path;
        }
        return paths;
    }
    int requests(const QString& path) const { return _requests.value(path); }
    // Answers every held request (or only those for `path`).
    void release(const QString& path = {})
    {
        for (auto it = _held.begin(); it != _held.end();) {
            if (!path.isEmpty() && it->path != path) {
                ++it;
                continue;
            }
            if (it->socket) {
                const auto found = _images.constFind(it->path);
                if (found == _images.cend()) {
                    it->socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                } else {
                    it->socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                                      + QByteArray::number(found->size()) + "\r\n\r\n" + *found);
                }
            }
            it = _held.erase(it);
        }
    }

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        QString path;
    };

    void take(QTcpSocket* socket)
    {
        QByteArray& pending = _buffers[socket];
        pending += socket->readAll();
        for (qsizetype end = pending.indexOf("\r\n\r\n"); end >= 0; end = pending.indexOf("\r\n\r\n")) {
            const QList<QByteArray> line = pending.left(pending.indexOf("\r\n")).split(' ');
            const QString path = line.size() > 1 ? QString::fromLatin1(line.at(1)) : QString();
            _headers.insert(path, pending.left(end).toLower());
            pending.remove(0, end + 4);
            ++_requests[path];
            if (const auto target = _redirects.constFind(path); target != _redirects.cend()) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + target->toUtf8() + "\r\nContent-Length: 0\r\n\r\n");
            } else if (const auto kind = _hostile.constFind(path); kind != _hostile.cend()) {
                answerHostile(socket, path, *kind);
            } else {
                _held.append({socket, path});
            }
        }
    }

    void answerHostile(QTcpSocket* socket, const QString& path, Hostile kind)
    {
        // A PNG signature and the start of a header that declares a picture of 64 by 64.
        const QByteArray start = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000040000000400806000000");
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                      + QByteArray(kind == Hostile::hugeLength ? "Content-Length: 4294967296\r\n" : "Connection: close\r\n")
                      + "\r\n" + start);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, path] { _hungUp.insert(path); });
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qint64>(0);
        const bool drip = kind == Hostile::drip;
        QObject::connect(timer, &QTimer::timeout, socket, [this, path, socket, timer, sent, drip] {
            constexpr qint64 kBound = 256LL * 1024 * 1024;
            if (*sent >= (drip ? 600 : kBound)) {
                timer->stop();
                return;
            }
            if (drip) {
                socket->write("x", 1);
                ++*sent;
            } else if (socket->bytesToWrite() < 1024 * 1024) {
                socket->write(QByteArray(256 * 1024, 'x'));
                *sent += 256 * 1024;
            }
            _sent[path] = *sent;
        });
        QObject::connect(socket, &QTcpSocket::disconnected, timer, &QTimer::stop);
        timer->start(drip ? 100 : 0);
    }

    QTcpServer _server;
    QHash<QString, QByteArray> _images;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QHash<QString, int> _requests;
    QHash<QString, QByteArray> _headers;
    QHash<QString, qint64> _sent;
    QHash<QString, Hostile> _hostile;
    QHash<QString, QString> _redirects;
    QSet<QString> _hungUp;
    QList<Held> _held;
};

} // namespace ostrim::test
