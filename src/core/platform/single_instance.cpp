#include "core/platform/single_instance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "core/logging/log_categories.h"
#include "core/platform/instance_lock.h"
#include "core/platform/process_exit.h"
#include "core/platform/state_folder.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ostrim {

namespace {
// A later start that connects and then says nothing is dropped after this long.
constexpr int kIdleConnectionMs = 5000;
// How often a later start knocks again while the running instance does not listen yet.
constexpr qint64 kConnectRetryMs = 50;

// Whether the process at the other end runs as this user. The private folder keeps other
// users from the socket; this holds where it could not: a socket or a connection that
// another user made while the folder was open to all. On Windows the pipe's default
// security already admits this user's processes alone.
bool peerIsThisUser(const QLocalSocket& socket)
{
#if defined(Q_OS_LINUX)
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socket.socketDescriptor()), &uid, &gid) == 0 && uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}
} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString socketName, std::unique_ptr<InstanceLock> lock, QObject* parent)
    : QObject(parent), _name(std::move(socketName)), _lock(std::move(lock)), _server(new QLocalServer(this))
{
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::accept);
    // Ending without the toolkit's shutdown would leave the socket file and the lock behind.
    addExitStep(this, [this] { close(); });
}

SingleInstanceGuard::~SingleInstanceGuard() { close(); }

bool SingleInstanceGuard::isListening() const { return _server->isListening(); }

bool SingleInstanceGuard::listen()
{
    if (_server->isListening()) {
        return true;
    }
    // A socket file lives in the private state folder.
    if (_name.contains(QLatin1Char('/')) && !ensurePrivateFolder(QFileInfo(_name).absolutePath())) {
        qCWarning(lcInstance).noquote() << "[Instance] no private folder for the socket";
        return false;
    }
    if (_server->listen(_name)) {
        return true;
    }
    // What stands at the name is a socket nobody answers on any more (this process holds the
    // instance lock, or looked, so no other start is setting up its own there meanwhile).
    if (_server->serverError() == QAbstractSocket::AddressInUseError && QLocalServer::removeServer(_name)
        && _server->listen(_name)) {
        return true;
    }
    qCWarning(lcInstance).noquote() << "[Instance] cannot listen:" << _server->errorString();
    return false;
}

void SingleInstanceGuard::close()
{
    if (_server->isListening()) {
        _server->close();
    }
    // After the socket: a start that finds the lock free must find no live socket either.
    _lock.reset();
}

namespace {
// What one later start has written so far; it goes with its connection.
struct Incoming : QObject {
    using QObject::QObject;
    QByteArray data;
    bool tooLong = false;
};
} // namespace

void SingleInstanceGuard::accept()
{
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        if (!peerIsThisUser(*socket)) {
            qCWarning(lcInstance).noquote() << "[Instance] a connection from another user was dropped";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* in = new Incoming(socket);
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        idle->start(kIdleConnectionMs);
        connect(socket, &QLocalSocket::readyRead, in, [socket, in] {
            in->data.append(socket->readAll());
            if (in->data.size() > maxMessageBytes) {
                in->tooLong = true;
                in->data.clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, in] {
            if (!in->tooLong) {
                in->data.append(socket->readAll());
            }
            const QByteArray message = in->tooLong ? QByteArray() : in->data;
            socket->deleteLater();
            // A start that only looked whether this instance runs says nothing.
            const QJsonDocument doc = QJsonDocument::fromJson(message);
            if (!doc.isArray()) {
                return;
            }
            QStringList arguments;
            for (const QJsonValue& v : doc.array()) {
                arguments << v.toString();
            }
            Q_EMIT argumentsReceived(arguments);
        });
    }
}

SingleInstanceOptions SingleInstanceOptions::standard()
{
    SingleInstanceOptions o;
    o.socketName = singleInstanceSocketName();
    o.raiseFile = _raiseFile();
    const QString dir = _stateDir();
    o.lockFile = dir.isEmpty() ? QString() : dir + QStringLiteral("/instance.lock");
    return o;
}

bool _anotherInstanceIsRunning(const QString& socketName, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(int(timeout.count()))) {
        return false;
    }
    // Another user's socket is nobody's for this user.
    const bool ours = peerIsThisUser(socket);
    socket.disconnectFromServer();
    return ours;
}

bool _requestRaise(const QString& raiseFile, std::chrono::milliseconds wait, std::chrono::milliseconds poll)
{
    if (raiseFile.isEmpty() || !ensurePrivateFolder(QFileInfo(raiseFile).absolutePath())) {
        return false;
    }
    const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    if (!writeFileNoFollow(raiseFile, stamp)) {
        return false;
    }
    // No window exists yet, so waiting here freezes nothing.
    const QDeadlineTimer deadline(wait);
    while (!deadline.hasExpired()) {
        QThread::msleep(quint64(poll.count()));
        if (!QFileInfo::exists(raiseFile)) {
            return true;
        }
    }
    return false;
}

bool handOverArguments(const QString& socketName, const QStringList& arguments, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    // The running instance may hold the lock and not listen yet (its first frame is not on
    // screen): nobody at the name is tried again until the deadline.
    for (;;) {
        socket.connectToServer(socketName);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            // The arguments (a link with a token in it, say) go to this user's client alone;
            // another user's socket will not turn into one by waiting.
            if (!peerIsThisUser(socket)) {
                qCWarning(lcInstance).noquote() << "[Instance] the socket is another user's; nothing handed over";
                return false;
            }
            break;
        }
        socket.abort();
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(quint64(std::min<qint64>(kConnectRetryMs, std::max<qint64>(1, deadline.remainingTime()))));
    }
    const QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    socket.write(message);
    if (!socket.waitForBytesWritten(int(timeout.count())) && socket.bytesToWrite() > 0) {
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(int(timeout.count()));
    }
    return true;
}

void _terminateWithoutTeardown()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

namespace {
// The instance lock: whoever holds it is the running instance (or is becoming it), so the
// common start, with nobody there, decides without touching the socket.
InstanceLock::State takeInstanceLock(const QString& path, std::unique_ptr<InstanceLock>& lock)
{
    if (path.isEmpty() || !ensurePrivateFolder(QFileInfo(path).absolutePath())) {
        return InstanceLock::State::unavailable;
    }
    lock = std::make_unique<InstanceLock>();
    const InstanceLock::State state = lock->tryLock(path);
    if (state != InstanceLock::State::taken) {
        lock.reset();
    }
    if (state == InstanceLock::State::unavailable) {
        qCWarning(lcInstance).noquote() << "[Instance] the instance lock cannot be taken; deciding by the socket";
    }
    return state;
}
} // namespace

SingleInstanceGuard* ensureSingleInstance(const QStringList& arguments, SingleInstanceOptions options)
{
    const auto terminate = options.terminate ? options.terminate : _terminateWithoutTeardown;
    // A state folder that is not this user's own (another user made it first in the shared
    // temporary folder) is not used at all: nothing in it is asked or answered.
    if (options.socketName.contains(QLatin1Char('/'))
        && !ensurePrivateFolder(QFileInfo(options.socketName).absolutePath())) {
        qCWarning(lcInstance).noquote() << "[Instance] the state folder" << QFileInfo(options.socketName).absolutePath()
                                        << "is not this user's own; going on without the single-instance guard";
        return nullptr;
    }
    std::unique_ptr<InstanceLock> lock;
    const InstanceLock::State state = takeInstanceLock(options.lockFile, lock);
    if (state == InstanceLock::State::taken) {
        return new SingleInstanceGuard(options.socketName, std::move(lock), QCoreApplication::instance());
    }
    const bool another = state == InstanceLock::State::heldByAnother
                         || _anotherInstanceIsRunning(options.socketName, std::chrono::milliseconds(1000));
    if (another) {
        if (_requestRaise(options.raiseFile, options.raiseWait, options.raisePoll)) {
            terminate();
            return nullptr;
        }
        // Not acknowledged: the running instance may be busy or not yet watching. Two full
        // clients on one token store would sign each other out when the refresh token
        // rotates, so this start hands over and ends whenever a live peer takes it.
        if (handOverArguments(options.socketName, arguments, options.connectTimeout)) {
            terminate();
            return nullptr;
        }
        if (state == InstanceLock::State::heldByAnother) {
            // Nobody took it: this start goes on beside the holder, without serving the socket.
            return nullptr;
        }
    }
    // Without a lock: decided by the socket alone, and served at once.
    auto* guard = new SingleInstanceGuard(options.socketName, nullptr, QCoreApplication::instance());
    if (guard->listen()) {
        return guard;
    }
    // Another start won the socket between the look and the listen.
    if (handOverArguments(options.socketName, arguments, options.connectTimeout)) {
        terminate();
        return nullptr;
    }
    delete guard;
    return nullptr;
}

} // namespace ostrim
