#pragma once

#include <memory>
#include <set>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QThread;

namespace ostrim {

namespace detail {
class RealtimeSocketWorker;
struct RealtimeFlow;
}

// The realtime connection's websocket, read and written on a thread of its own. However
// much arrives while the UI thread is busy, taking it apart into frames costs that thread
// nothing; the frames come over in batches, in the order they arrived, for the caller to
// take at its own pace. The caller tells what it has applied: while what it still has to
// apply of a connection is large, that connection is not read further, so a fast sender
// is held back by the network instead of piling up in this process. Every connection has
// a number that names it in calls and signals; once closed, nothing more is heard of it.
class RealtimeSocket : public QObject {
    Q_OBJECT
public:
    explicit RealtimeSocket(QObject* parent = nullptr);
    // Ends every connection and the thread.
    ~RealtimeSocket() override;

    // Starts opening a connection to the address; messages over the size are refused by
    // dropping the connection.
    quint64 open(const QUrl& url, qint64 maxMessageBytes);
    void send(quint64 connection, const QString& text);
    // Closes an open connection (or abandons one still opening); no signal of it follows.
    void close(quint64 connection);
    // The caller is done with this many characters of the connection's frames.
    void applied(quint64 connection, qint64 characters);

    // Reading a connection stops while more than this of its frames' text waits to be
    // applied, and goes on once no more than half of it does.
    static constexpr qint64 kUnappliedCharacters = 256 * 1024;

Q_SIGNALS:
    void opened(quint64 connection);
    // Text messages in arrival order. Every batch of a connection comes before its end.
    void framesReceived(quint64 connection, const QStringList& frames);
    void failed(quint64 connection, const QString& error);
    // The endpoint turned the connection down: it answered the upgrade with a refusal, or
    // closed it for a policy violation. Nothing more is heard of the connection.
    void refused(quint64 connection, const QString& error);
    void closed(quint64 connection);

private:
    bool _live(quint64 connection) const { return _open.count(connection) != 0; }
    void _forget(quint64 connection);

    std::shared_ptr<detail::RealtimeFlow> _flow;
    QThread* _thread;
    detail::RealtimeSocketWorker* _worker;
    quint64 _next = 0;
    std::set<quint64> _open;
};

} // namespace ostrim
