#pragma once

// A picture server on loopback that holds every request until the test lets it go, so a
// view is seen with its placeholders first and the pictures arrive when the test says.

#include <QBuffer>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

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
            pending.remove(0, end + 4);
            const QString path = line.size() > 1 ? QString::fromLatin1(line.at(1)) : QString();
            ++_requests[path];
            _held.append({socket, path});
        }
    }

    QTcpServer _server;
    QHash<QString, QByteArray> _images;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QHash<QString, int> _requests;
    QList<Held> _held;
};

} // namespace ostrim::test
