#include "core/network/realtime_socket.h"

#include <map>

#include <QAbstractSocket>
#include <QMetaObject>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketProtocol>

namespace ostrim {

namespace detail {

// Lives on the socket thread; reached only through queued calls and queued signals.
class RealtimeSocketWorker : public QObject {
    Q_OBJECT
public:
    ~RealtimeSocketWorker() override
    {
        // The sockets go with their parent; what they say on the way out is nobody's business.
        for (auto& [id, c] : _connections) {
            c.socket->disconnect(this);
        }
    }

    void open(quint64 id, const QUrl& url, qint64 maxMessageBytes)
    {
        auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        // Whatever the peer sends, the client holds no more than this of it.
        socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
        _connections[id].socket = socket;
        QObject::connect(socket, &QWebSocket::connected, this, [this, id] { Q_EMIT opened(id); });
        QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString& text) { _take(id, text); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, id, socket] {
            _flush(id);
            Q_EMIT failed(id, socket->errorString());
        });
        QObject::connect(socket, &QWebSocket::disconnected, this, [this, id] {
            _flush(id);
            Q_EMIT closed(id);
            _forget(id);
        });
        socket->open(url);
    }

    void send(quint64 id, const QString& text)
    {
        auto it = _connections.find(id);
        if (it != _connections.end()) {
            it->second.socket->sendTextMessage(text);
        }
    }

    void close(quint64 id) { _forget(id); }

Q_SIGNALS:
    void opened(quint64 id);
    void framesReceived(quint64 id, const QStringList& frames);
    void failed(quint64 id, const QString& error);
    void closed(quint64 id);

private:
    // Enough to make one crossing worth it, few enough that the first frames of a long read
    // are on their way while the rest is still being taken apart.
    static constexpr qsizetype kBatch = 256;

    struct Connection {
        QWebSocket* socket = nullptr;
        QStringList pending;
        bool flushQueued = false;
    };

    void _take(quint64 id, const QString& text)
    {
        auto it = _connections.find(id);
        if (it == _connections.end()) {
            return;
        }
        Connection& c = it->second;
        c.pending.append(text);
        if (c.pending.size() >= kBatch) {
            _flush(id);
        } else if (!c.flushQueued) {
            // What is left of this read goes over once the socket has taken it all apart.
            c.flushQueued = true;
            QMetaObject::invokeMethod(this, [this, id] { _flush(id); }, Qt::QueuedConnection);
        }
    }

    void _flush(quint64 id)
    {
        auto it = _connections.find(id);
        if (it == _connections.end()) {
            return;
        }
        it->second.flushQueued = false;
        if (!it->second.pending.isEmpty()) {
            Q_EMIT framesReceived(id, std::exchange(it->second.pending, {}));
        }
    }

    void _forget(quint64 id)
    {
        auto it = _connections.find(id);
        if (it == _connections.end()) {
            return;
        }
        QWebSocket* socket = it->second.socket;
        _connections.erase(it);
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState) {
            // Close our side and let the socket go once the close is through.
            QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close();
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }

    std::map<quint64, Connection> _connections;
};

} // namespace detail

RealtimeSocket::RealtimeSocket(QObject* parent)
    : QObject(parent), _thread(new QThread(this)), _worker(new detail::RealtimeSocketWorker)
{
    _thread->setObjectName(QStringLiteral("realtime socket"));
    _worker->moveToThread(_thread);
    // The sockets are the worker's children: they go with it, on their own thread.
    QObject::connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    using Worker = detail::RealtimeSocketWorker;
    QObject::connect(_worker, &Worker::opened, this, [this](quint64 id) {
        if (_live(id)) {
            Q_EMIT opened(id);
        }
    });
    QObject::connect(_worker, &Worker::framesReceived, this, [this](quint64 id, const QStringList& frames) {
        if (_live(id)) {
            Q_EMIT framesReceived(id, frames);
        }
    });
    QObject::connect(_worker, &Worker::failed, this, [this](quint64 id, const QString& error) {
        if (_live(id)) {
            Q_EMIT failed(id, error);
        }
    });
    QObject::connect(_worker, &Worker::closed, this, [this](quint64 id) {
        if (_open.erase(id) != 0) {
            Q_EMIT closed(id);
        }
    });
}

RealtimeSocket::~RealtimeSocket()
{
    _open.clear();
    if (_thread->isRunning()) {
        _thread->quit();
        _thread->wait();
    } else {
        delete _worker;
    }
}

quint64 RealtimeSocket::open(const QUrl& url, qint64 maxMessageBytes)
{
    if (!_thread->isRunning()) {
        _thread->start();
    }
    const quint64 id = ++_next;
    _open.insert(id);
    QMetaObject::invokeMethod(
        _worker, [worker = _worker, id, url, maxMessageBytes] { worker->open(id, url, maxMessageBytes); },
        Qt::QueuedConnection);
    return id;
}

void RealtimeSocket::send(quint64 connection, const QString& text)
{
    if (!_live(connection)) {
        return;
    }
    QMetaObject::invokeMethod(
        _worker, [worker = _worker, connection, text] { worker->send(connection, text); }, Qt::QueuedConnection);
}

void RealtimeSocket::close(quint64 connection)
{
    if (_open.erase(connection) == 0) {
        return;
    }
    QMetaObject::invokeMethod(
        _worker, [worker = _worker, connection] { worker->close(connection); }, Qt::QueuedConnection);
}

} // namespace ostrim

#include "realtime_socket.moc"
