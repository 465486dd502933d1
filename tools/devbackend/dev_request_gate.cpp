#include "dev_request_gate.h"

#include "dev_http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace ostrim::dev {

namespace {

// A refused request's rest is read and dropped until the peer has sent nothing for this
// long, so that the peer reads the answer instead of a reset.
constexpr int kQuietMs = 2000;
constexpr int kDrainMs = 15000;  // and no longer than this in all
constexpr qint64 kDropChunk = 64 * 1024;
// The most of a head ever held: the largest one allowed and its blank line.
constexpr qint64 kHeadRoom = RequestGate::kMaxHeadBytes + 4;

struct Head {
  QByteArray method;
  QByteArray target;
  qint64 length = 0;
  bool hasLength = false;
  bool badLength = false;
  bool chunked = false;
};

Head readHead(const QByteArray& text) {
  Head head;
  const QList<QByteArray> lines = text.split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  head.method = requestLine.value(0);
  head.target = requestLine.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines.at(i);
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
      bool ok = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
      const qint64 length = ok ? value.toLongLong(&ok) : -1;
      if (!ok || (head.hasLength && length != head.length)) head.badLength = true;
      head.length = length;
      head.hasLength = true;
    } else if (name == "transfer-encoding") {
      head.chunked = head.chunked || value.compare("identity", Qt::CaseInsensitive) != 0;
    }
  }
  return head;
}

// Where the head in `bytes` ends (the index after its blank line), or -1.
qsizetype headEnd(const QByteArray& bytes) {
  const qsizetype crlf = bytes.indexOf("\r\n\r\n");
  const qsizetype lf = bytes.indexOf("\n\n");
  if (crlf >= 0 && (lf < 0 || crlf < lf)) return crlf + 4;
  return lf >= 0 ? lf + 2 : -1;
}

// Follows one connection's requests ahead of the HTTP server, which reads the socket after
// it: the head of each request, then as many bytes as its body declares, then the next head.
class ConnectionWatch : public QObject {
 public:
  ConnectionWatch(QTcpSocket* socket, QObject* httpServer, RequestGate::BodyCap capFor)
      : QObject(socket), socket_(socket), httpServer_(httpServer), capFor_(std::move(capFor)) {
    connect(socket, &QIODevice::readyRead, this, [this] { onReadyRead(); });
  }

 private:
  void onReadyRead() {
    if (refused_) {
      drop();
      return;
    }
    const qint64 available = socket_->bytesAvailable();
    qint64 offset = 0;
    while (offset < available) {
      if (bodyLeft_ > 0) {
        const qint64 take = std::min(bodyLeft_, available - offset);
        bodyLeft_ -= take;
        offset += take;
        continue;
      }
      const qint64 want = std::min<qint64>(available - offset, kHeadRoom - head_.size());
      head_ += socket_->peek(offset + want).mid(offset);
      offset += want;
      // Blank lines between requests belong to none of them.
      qsizetype blank = 0;
      while (blank < head_.size() && (head_.at(blank) == '\r' || head_.at(blank) == '\n')) ++blank;
      head_.remove(0, blank);
      const qsizetype end = headEnd(head_);
      if (end < 0) {
        if (head_.size() >= kHeadRoom)
          return refuse(431, "Request Header Fields Too Large", {},
                        QStringLiteral("The request's headers are too large."));
        continue;
      }
      // What followed the head is the body or the next request.
      offset -= head_.size() - end;
      const Head head = readHead(head_.left(end));
      head_.clear();
      if (head.chunked)
        return refuse(411, "Length Required", head, QStringLiteral("A request body needs a Content-Length."));
      if (head.badLength) return refuse(400, "Bad Request", head, QStringLiteral("The Content-Length is not valid."));
      const qint64 cap = capFor_(head.target);
      if (head.length > cap)
        return refuse(413, "Payload Too Large", head,
                      QStringLiteral("The request is larger than the %1 bytes this address takes.").arg(cap));
      bodyLeft_ = head.length;
    }
  }

  // Answers in place of the HTTP server, which from now on reads nothing of this connection.
  void refuse(int status, const QByteArray& reason, const Head& head, const QString& text) {
    refused_ = true;
    head_.clear();
    if (httpServer_) QObject::disconnect(socket_, &QIODevice::readyRead, httpServer_, nullptr);
    if (socket_->isTransactionStarted()) socket_->commitTransaction();
    socket_->setReadBufferSize(kDropChunk);
    const QByteArray body = QJsonDocument(QJsonObject{{"error", text}}).toJson(QJsonDocument::Compact);
    socket_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                   "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body);
    const QString path = QUrl(QString::fromLatin1(head.target)).path();
    qCInfo(lcDevBackend).noquote() << head.method << loggedPath(path) << status << "(refused at its headers)";
    connect(socket_, &QAbstractSocket::disconnected, socket_, &QObject::deleteLater);
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, [this] { socket_->disconnectFromHost(); });
    QTimer::singleShot(kDrainMs, this, [this] { socket_->disconnectFromHost(); });
    drop();
  }

  // The peer closes once it has read the answer ("Connection: close"); closing first, while
  // it may still be sending, would cost it the answer.
  void drop() {
    while (socket_->bytesAvailable() > 0)
      if (socket_->skip(kDropChunk) <= 0) break;
    quiet_.start(kQuietMs);
  }

  QTcpSocket* socket_;
  QPointer<QObject> httpServer_;
  RequestGate::BodyCap capFor_;
  QByteArray head_;
  qint64 bodyLeft_ = 0;
  bool refused_ = false;
  QTimer quiet_;
};

}  // namespace

void RequestGate::handedOver(QTcpSocket* socket) {
  for (QObject* child : socket->children())
    if (auto* watch = dynamic_cast<ConnectionWatch*>(child)) {
      delete watch;
      return;
    }
}

RequestGate::RequestGate(BodyCap capFor, QObject* parent) : QTcpServer(parent), capFor_(std::move(capFor)) {}

void RequestGate::incomingConnection(qintptr descriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  // Connected before the HTTP server connects its own reader, so it sees each byte first.
  new ConnectionWatch(socket, parent(), capFor_);
  addPendingConnection(socket);
}

}  // namespace ostrim::dev
