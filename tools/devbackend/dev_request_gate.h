#pragma once

// The listening socket of the backend's HTTP server. It reads each connection's requests
// ahead of the HTTP parser, which keeps a whole request in memory before anything sees it:
// a request whose declared body is larger than its path may take is answered 413 at its
// headers, and whatever of it still arrives is read and dropped, never kept. A body without
// a declared length is answered 411, oversized headers 431.

#include <QByteArray>
#include <QTcpServer>

class QTcpSocket;

#include <functional>

namespace ostrim::dev {

class RequestGate : public QTcpServer {
  Q_OBJECT
 public:
  // The largest body a request to `target` (the path and query of its request line) may carry.
  using BodyCap = std::function<qint64(const QByteArray& target)>;
  static constexpr qint64 kMaxHeadBytes = 64 * 1024;

  explicit RequestGate(BodyCap capFor, QObject* parent = nullptr);

  // The HTTP server has made `socket`'s connection a websocket: its requests are no longer
  // followed. Until then every request is, whatever headers it carries.
  static void handedOver(QTcpSocket* socket);

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  BodyCap capFor_;
};

}  // namespace ostrim::dev
