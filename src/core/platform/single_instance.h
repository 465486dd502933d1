#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace ostrim {
class InstanceLock;
}

namespace ostrim {

// The running instance's end of the single-instance socket. It holds the instance lock for
// the life of the process, serves the socket from listen() on and hands over the arguments
// that a later start writes (a JSON array of texts) on the event loop.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `lock`, when given, is the held instance lock; the guard keeps it until it closes.
    explicit SingleInstanceGuard(QString socketName, std::unique_ptr<InstanceLock> lock = nullptr,
                                 QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Listens; a socket left at the name by a process that ended without closing it is
    // removed and listened on afresh. Only by the holder of the instance lock, or after
    // looking that nobody answers there.
    bool listen();
    bool isListening() const;
    void close();
    const QString& socketName() const { return _name; }

    // The most a later start may write; more ends that connection.
    static constexpr qsizetype maxMessageBytes = 64 * 1024;

Q_SIGNALS:
    void argumentsReceived(const QStringList& arguments);

private:
    void accept();

    QString _name;
    std::unique_ptr<InstanceLock> _lock;
    QLocalServer* _server;
};

struct SingleInstanceOptions {
    QString socketName;
    QString raiseFile;
    // Held by the running instance for its life (the system lets go of it when the process
    // ends, killed or not).
    QString lockFile;
    std::chrono::milliseconds raiseWait{2000};
    std::chrono::milliseconds raisePoll{100};
    // How long a later start tries to reach the running instance's socket (which it may
    // open only once its window is on screen).
    std::chrono::milliseconds connectTimeout{3000};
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
// Writes the arguments to the running instance, trying again until `timeout` while nobody
// accepts yet; true once a live peer has taken them.
bool handOverArguments(const QString& socketName, const QStringList& arguments, std::chrono::milliseconds timeout);
void _terminateWithoutTeardown();

// Called once at start-up, before any window. A later start that the running instance
// acknowledges (the raise file) or that hands its arguments to a live peer ends inside
// this call. Otherwise this process is the first: the returned guard holds the instance
// lock, and serves the socket once the caller has it listen (nullptr when this start goes
// on beside an instance that did not answer, or could not listen).
SingleInstanceGuard* ensureSingleInstance(const QStringList& arguments,
                                          SingleInstanceOptions options = SingleInstanceOptions::standard());

} // namespace ostrim
