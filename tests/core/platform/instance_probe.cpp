// One start of the client as far as the single-instance step goes, for the two-process
// test. Prints "first" when it goes on as the running instance, then "raised" for every
// raise request it answers and "args <json>" for every hand-over; a later start prints
// nothing and ends inside the guard.
//   instance_probe watch|nowatch [arguments...]
// As another local user (the test starts it so), it is the one who gets at a user's socket:
//   instance_probe plant <socket> [lock] listens at <socket> (holding the instance lock at
//                                        [lock]), prints "listening", then "connected" and
//                                        "got <bytes>" for what comes
//   instance_probe send <socket> <text>  writes <text> to <socket>, prints "sent" once the
//                                        peer has it
//   OSTRIM_TEST_RAISE_WAIT_MS   how long a later start waits for the raise acknowledgement
//   OSTRIM_TEST_LISTEN_DELAY_MS how long the running instance holds the lock before it serves
//                               the socket (the client's start-up until its first frame)
#include <cstdio>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/platform/instance_lock.h"
#include "core/platform/raise_watch.h"
#include "core/platform/single_instance.h"

namespace {
void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("plant")) {
        ostrim::InstanceLock lock;
        if (args.size() > 3 && lock.tryLock(args.value(3)) != ostrim::InstanceLock::State::taken) {
            say("cannot lock");
            return 2;
        }
        auto* server = new QLocalServer(&app);
        server->setSocketOptions(QLocalServer::WorldAccessOption);
        if (!server->listen(args.value(2))) {
            say("cannot listen: " + server->errorString().toUtf8());
            return 2;
        }
        QObject::connect(server, &QLocalServer::newConnection, [server] {
            while (QLocalSocket* socket = server->nextPendingConnection()) {
                say("connected");
                QObject::connect(socket, &QLocalSocket::readyRead, [socket] { say("got " + socket->readAll()); });
            }
        });
        say("listening");
        return QCoreApplication::exec();
    }
    if (args.value(1) == QLatin1String("send")) {
        QLocalSocket socket;
        socket.connectToServer(args.value(2));
        if (!socket.waitForConnected(5000)) {
            say("cannot connect: " + socket.errorString().toUtf8());
            return 2;
        }
        socket.write(args.value(3).toUtf8());
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) {
            socket.waitForDisconnected(5000);
        }
        say("sent");
        return 0;
    }
    ostrim::SingleInstanceOptions options = ostrim::SingleInstanceOptions::standard();
    if (const int wait = qEnvironmentVariableIntValue("OSTRIM_TEST_RAISE_WAIT_MS"); wait > 0) {
        options.raiseWait = std::chrono::milliseconds(wait);
    }
    ostrim::SingleInstanceGuard* guard = ostrim::ensureSingleInstance(args, options);
    if (!guard) {
        say("no guard");
        return 2;
    }
    QObject::connect(guard, &ostrim::SingleInstanceGuard::argumentsReceived, [](const QStringList& received) {
        say("args " + QJsonDocument(QJsonArray::fromStringList(received)).toJson(QJsonDocument::Compact));
    });
    if (args.value(1) == QLatin1String("watch")) {
        ostrim::watchForRaiseRequests([] { say("raised"); });
    }
    const auto serve = [guard] {
        if (!guard->listen()) {
            say("no socket");
        }
    };
    if (const int delay = qEnvironmentVariableIntValue("OSTRIM_TEST_LISTEN_DELAY_MS"); delay > 0) {
        say("first");
        QTimer::singleShot(delay, guard, serve);
    } else {
        serve();
        say("first");
    }
    return QCoreApplication::exec();
}
