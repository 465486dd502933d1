#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace ostrim {

// The running instance's end of the single-instance socket. It serves the socket for the
// life of the process and hands over the arguments that a later start writes (a JSON array
// of texts) on the event loop.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceGuard(QString socketName, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Listens; a socket left at the name by a process that ended without closing it is
    // removed and listened on afresh. Only under the decision lock of ensureSingleInstance,
    // after looking that nobody answers there.
    bool listen();
    void close();
    const QString& socketName() const { return _name; }

    // The most a later start may write; more ends that connection.
    static constexpr qsizetype maxMessageBytes = 64 * 1024;

Q_SIGNALS:
    void argumentsReceived(const QStringList& arguments);

private:
    void accept();

    QString _name;
    QLocalServer* _server;
};

struct SingleInstanceOptions {
    QString socketName;
    QString raiseFile;
    // Taken by one start at a time while it decides whether it is the first.
    QString lockFile;
    std::chrono::milliseconds lockWait{10000};
    std::chrono::milliseconds raiseWait{2000};
    std::chrono::milliseconds raisePoll{100};
    // How long a later start waits for the running instance's socket to accept.
    std::chrono::milliseconds connectTimeout{1000};
    // Ends a later start (default: at once, without teardown, exit code 0).
    std::function<void()> terminate;

    // The per-user socket and raise file of the state folder.
    static SingleInstanceOptions standard();
};

// Whether an instance accepts on the socket now.
bool _anotherInstanceIsRunning(const QString& socketName, std::chrono::milliseconds timeout);
// Writes the raise request and waits for the running instance to delete it; false when it
// could not be written or was not deleted in time.
bool _requestRaise(const QString& raiseFile, std::chrono::milliseconds wait, std::chrono::milliseconds poll);
// Writes the arguments to the running instance; true once a live peer has taken them.
bool handOverArguments(const QString& socketName, const QStringList& arguments, std::chrono::milliseconds timeout);
void _terminateWithoutTeardown();

// Called once at start-up, before any window. A later start that the running instance
// acknowledges (the raise file) or that hands its arguments to a live peer ends inside
// this call. Otherwise this process is the first: the returned guard serves the socket
// (nullptr when it could not listen; the start goes on all the same).
SingleInstanceGuard* ensureSingleInstance(const QStringList& arguments,
                                          SingleInstanceOptions options = SingleInstanceOptions::standard());

} // namespace ostrim
