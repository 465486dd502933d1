#include "core/network/realtime_socket.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include <QAbstractSocket>
#include <QMetaObject>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketProtocol>

namespace ostrim {

namespace detail {

// What each open connection has handed over and the caller has not applied yet, shared by
// the caller's thread and the socket thread. A connection without an entry is closed.
struct RealtimeFlow {
    std::mutex lock;
    std::condition_variable changed;
    std::map<quint64, qint64> unapplied;
    bool ending = false;
};

// Lives on the socket thread; reached only through queued calls and queued signals.
class RealtimeSocketWorker : public QObject {
    Q_OBJECT
public:
    explicit RealtimeSocketWorker(std::shared_ptr<RealtimeFlow> flow) : _flow(std::move(flow)) {}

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
        QObject::connect(socket, &QWebSocket::connected, this, [this, id, socket] {
            if (auto it = _connections.find(id); it != _connections.end()) {
                it->second.upgraded = true;
            }
            // Every read takes all the system holds for the connection, in this thread's
            // memory (which keeps what it once held): a window of fixed size keeps a read
            // small, where a growing one would let a burst pile up here between two reads.
            if (auto* tcp = socket->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
                tcp->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveWindowBytes);
            }
            Q_EMIT opened(id);
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString& text) { _take(id, text); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this, id, socket](QAbstractSocket::SocketError error) {
            _flush(id);
            const auto it = _connections.find(id);
            // The peer was reached and answered the upgrade with something else: it turned
            // the handshake down (its credentials, as a rule), which no wait will change.
            if (it != _connections.end() && it->second.reachedPeer && !it->second.upgraded
                && error == QAbstractSocket::ConnectionRefusedError) {
                Q_EMIT refused(id, socket->errorString());
            } else {
                Q_EMIT failed(id, socket->errorString());
            }
        });
        QObject::connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
            _flush(id);
            // A close for a policy violation is how an endpoint ends a connection whose
            // credentials it no longer takes.
            if (socket->closeCode() == QWebSocketProtocol::CloseCodePolicyViolated) {
                Q_EMIT refused(id, socket->closeReason());
            } else {
                Q_EMIT closed(id);
            }
            _forget(id);
        });
        socket->open(url);
        if (auto* tcp = socket->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
            QObject::connect(tcp, &QAbstractSocket::connected, this, [this, id] {
                if (auto it = _connections.find(id); it != _connections.end()) {
                    it->second.reachedPeer = true;
                }
            });
        }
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
    void refused(quint64 id, const QString& error);
    void closed(quint64 id);

private:
    // Enough to make one crossing worth it, few enough that the first frames of a long read
    // are on their way while the rest is still being taken apart.
    static constexpr qsizetype kBatch = 256;
    // Large frames go over sooner: what waits here is not counted as handed over.
    static constexpr qint64 kBatchCharacters = RealtimeSocket::kUnappliedCharacters / 8;
    // What the system holds for a connection when it is not read (doubled by the system).
    static constexpr int kReceiveWindowBytes = 128 * 1024;

    struct Connection {
        QWebSocket* socket = nullptr;
        QStringList pending;
        qint64 pendingCharacters = 0;
        bool flushQueued = false;
        bool reachedPeer = false;
        bool upgraded = false;
    };

    void _take(quint64 id, const QString& text)
    {
        if (!_awaitRoom(id)) {
            return;
        }
        auto it = _connections.find(id);
        if (it == _connections.end()) {
            return;
        }
        Connection& c = it->second;
        c.pending.append(text);
        c.pendingCharacters += text.size();
        if (c.pending.size() >= kBatch || c.pendingCharacters >= kBatchCharacters) {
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
        if (it->second.pending.isEmpty()) {
            return;
        }
        const qint64 characters = std::exchange(it->second.pendingCharacters, 0);
        {
            const std::lock_guard lock(_flow->lock);
            if (auto a = _flow->unapplied.find(id); a != _flow->unapplied.end()) {
                a->second += characters;
            }
        }
        Q_EMIT framesReceived(id, std::exchange(it->second.pending, {}));
    }

    // Holds this thread, and with it the reading of every connection, while the caller has
    // much of this one's frames still to apply. False once the connection is closed.
    bool _awaitRoom(quint64 id)
    {
        std::unique_lock lock(_flow->lock);
        const auto open = [&] { return !_flow->ending && _flow->unapplied.count(id) != 0; };
        if (open() && _flow->unapplied[id] > RealtimeSocket::kUnappliedCharacters) {
            _flow->changed.wait(lock, [&] {
                return !open() || _flow->unapplied[id] <= RealtimeSocket::kUnappliedCharacters / 2;
            });
        }
        return open();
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

    std::shared_ptr<RealtimeFlow> _flow;
    std::map<quint64, Connection> _connections;
};

} // namespace detail

RealtimeSocket::RealtimeSocket(QObject* parent)
    : QObject(parent), _flow(std::make_shared<detail::RealtimeFlow>()), _thread(new QThread(this)),
      _worker(new detail::RealtimeSocketWorker(_flow))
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
    QObject::connect(_worker, &Worker::refused, this, [this](quint64 id, const QString& error) {
        if (_live(id)) {
            _forget(id);
            Q_EMIT refused(id, error);
        }
    });
    QObject::connect(_worker, &Worker::closed, this, [this](quint64 id) {
        if (_live(id)) {
            _forget(id);
            Q_EMIT closed(id);
        }
    });
}

RealtimeSocket::~RealtimeSocket()
{
    _open.clear();
    {
        const std::lock_guard lock(_flow->lock);
        _flow->ending = true;
    }
    _flow->changed.notify_all();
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
    {
        const std::lock_guard lock(_flow->lock);
        _flow->unapplied[id] = 0;
    }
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
    if (!_live(connection)) {
        return;
    }
    _forget(connection);
    QMetaObject::invokeMethod(
        _worker, [worker = _worker, connection] { worker->close(connection); }, Qt::QueuedConnection);
}

void RealtimeSocket::applied(quint64 connection, qint64 characters)
{
    {
        const std::lock_guard lock(_flow->lock);
        auto a = _flow->unapplied.find(connection);
        if (a == _flow->unapplied.end()) {
            return;
        }
        a->second -= characters;
    }
    _flow->changed.notify_all();
}

void RealtimeSocket::_forget(quint64 connection)
{
    _open.erase(connection);
    {
        const std::lock_guard lock(_flow->lock);
        _flow->unapplied.erase(connection);
    }
    // A read held up for this connection's frames has nothing more to wait for.
    _flow->changed.notify_all();
}

} // namespace ostrim

#include "realtime_socket.moc"
