#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace ostrim::testing {

// A loopback HTTP and websocket proxy in front of the local backend that answers as a broken
// or hostile server would: a rule may answer a request itself (a redirect, a huge or
// unreadable body, an answer that drips), and every connection can be cut at once. Without
// an upstream it only answers by its rule (a foreign host that records what reaches it).
// Each forwarded request gets a connection of its own upstream, closed after its answer.
class FaultProxy : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // as on the request line: path and query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray raw; // head and body as received
    };
    struct Answer {
        QByteArray bytes; // the whole answer, status line to body
        // Sent one byte every this often when set.
        std::optional<std::chrono::milliseconds> drip;
    };
    using Rule = std::function<std::optional<Answer>(const Request&)>;

    explicit FaultProxy(quint16 upstreamPort = 0) : _upstreamPort(upstreamPort)
    {
        _server.listen(QHostAddress::LocalHost);
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = _server.nextPendingConnection()) {
                client->setParent(this);
                accept(client);
            }
        });
    }

    quint16 port() const { return _server.serverPort(); }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }
    QUrl apiBase() const { return QUrl(baseUrl().toString() + QStringLiteral("/api")); }
    QUrl websocketUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket/websocket").arg(port())); }

    void setRule(Rule rule) { _rule = std::move(rule); }
    // Every request that reached the proxy, in order (websocket upgrades included).
    const QList<Request>& requests() const { return _requests; }

    // What the backend sends on the connections open now no longer reaches the client, while
    // the connections stay open and the client's own frames still go through: a socket that
    // went silent. Connections opened later pass as usual.
    void silenceOpenConnections()
    {
        const auto sockets = findChildren<QTcpSocket*>();
        for (QTcpSocket* s : sockets) {
            if (s->property(upstreamMark).toBool()) {
                s->setProperty(silentMark, true);
            }
        }
    }

    // Ends every connection at once, as a network drop would.
    void cutAll()
    {
        const auto sockets = findChildren<QTcpSocket*>();
        for (QTcpSocket* s : sockets) {
            s->abort();
            s->deleteLater();
        }
    }

    static Answer answer(int status, const QByteArray& reason, const QByteArray& body,
                         const QList<QPair<QByteArray, QByteArray>>& headers = {},
                         const QByteArray& contentType = "application/json")
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        out += "Content-Type: " + contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        for (const auto& [name, value] : headers) {
            out += name + ": " + value + "\r\n";
        }
        out += "Connection: close\r\n\r\n" + body;
        return {out, std::nullopt};
    }

private:
    static std::optional<Request> parse(const QByteArray& buffer)
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return std::nullopt;
        }
        Request r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
        }
        const qsizetype length = r.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length) {
            return std::nullopt;
        }
        r.body = buffer.mid(end + 4, length);
        r.raw = buffer.left(end + 4 + length);
        return r;
    }

    // The head with "Connection: close" in place of whatever it said about the connection.
    static QByteArray closing(const QByteArray& head)
    {
        QList<QByteArray> lines = head.split('\n');
        QByteArray out;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray name = lines[i].left(lines[i].indexOf(':')).trimmed().toLower();
            if (i > 0 && (name == "connection" || name == "keep-alive")) {
                continue;
            }
            if (lines[i].trimmed().isEmpty()) {
                continue;
            }
            out += lines[i].trimmed() + "\r\n";
            if (i == 0) {
                out += "Connection: close\r\n";
            }
        }
        return out + "\r\n";
    }

    void accept(QTcpSocket* client)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, buffer] {
            *buffer += client->readAll();
            const std::optional<Request> request = parse(*buffer);
            if (!request) {
                return;
            }
            QObject::disconnect(client, &QTcpSocket::readyRead, client, nullptr);
            const QByteArray rest = buffer->mid(request->raw.size());
            _requests.append(*request);
            if (_rule) {
                if (const std::optional<Answer> canned = _rule(*request)) {
                    send(client, *canned);
                    return;
                }
            }
            if (_upstreamPort == 0) {
                send(client, answer(404, "Not Found", R"({"error":"Not found"})"));
                return;
            }
            const bool upgrade = request->headers.value("upgrade").toLower() == "websocket";
            forward(client, upgrade ? request->raw + rest : closing(request->raw.left(request->raw.indexOf("\r\n\r\n") + 4)) + request->body, upgrade);
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

    void send(QTcpSocket* client, const Answer& canned)
    {
        if (!canned.drip) {
            client->write(canned.bytes);
            client->disconnectFromHost();
            return;
        }
        auto* timer = new QTimer(client);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, client, [client, timer, sent, bytes = canned.bytes] {
            if (*sent >= bytes.size()) {
                timer->stop();
                client->disconnectFromHost();
                return;
            }
            client->write(bytes.mid((*sent)++, 1));
        });
        timer->start(*canned.drip);
    }

    void forward(QTcpSocket* client, const QByteArray& bytes, bool tunnel)
    {
        auto* upstream = new QTcpSocket(this);
        upstream->setProperty(upstreamMark, true);
        // Read as the base type: the client may be in the middle of its destruction when the upstream
        // side hangs up, and only its base part is left by then.
        const QPointer<QAbstractSocket> peer(client);
        auto head = std::make_shared<QByteArray>();
        auto headDone = std::make_shared<bool>(tunnel);
        QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream, bytes] { upstream->write(bytes); });
        QObject::connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, peer, head, headDone] {
            if (!peer) {
                return;
            }
            if (upstream->property(silentMark).toBool()) {
                upstream->readAll();
                return;
            }
            if (*headDone) {
                peer->write(upstream->readAll());
                return;
            }
            *head += upstream->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end >= 0) {
                *headDone = true;
                peer->write(closing(head->left(end + 4)) + head->mid(end + 4));
            }
        });
        QObject::connect(upstream, &QTcpSocket::disconnected, upstream, [upstream, peer] {
            if (peer) {
                peer->disconnectFromHost();
            }
            upstream->deleteLater();
        });
        QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        QObject::connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->abort(); upstream->deleteLater(); });
        upstream->connectToHost(QHostAddress::LocalHost, _upstreamPort);
    }

    static constexpr const char* upstreamMark = "faultProxyUpstream";
    static constexpr const char* silentMark = "faultProxySilent";

    QTcpServer _server;
    quint16 _upstreamPort;
    Rule _rule;
    QList<Request> _requests;
};

} // namespace ostrim::testing
