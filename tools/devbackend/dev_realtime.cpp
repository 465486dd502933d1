/*
 * Keeps a table of the connected sockets and routes frames between them and the backend. accept()
 * checks the token and enters the socket in `peers_`, where it stays until onClosed() removes it;
 * incoming text goes through onText() to handleFrame(), which joins or leaves topics, relays
 * typing or answers with an error. Outgoing events go through publish(), which sends to the
 * sockets joined to the topic and then emits published() for the modules. A peer marked `closing`
 * stays in the table but is skipped in both directions. Module join rules apply only to joins made
 * after setModules().
 */
#include "dev_realtime.h"

#include "dev_auth.h"
#include "dev_http.h"
#include "dev_module.h"
#include "dev_store.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace ostrim::dev {

namespace {

const QJsonObject kOk{{"status", "ok"}, {"response", QJsonObject{}}};

QJsonObject errorReply(const QString& reason) {
  return {{"status", "error"}, {"response", QJsonObject{{"reason", reason}}}};
}

void send(QWebSocket* socket, const QJsonArray& frame) {
  socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

}  // namespace

// The store and the auth service are held by reference, so both must outlive the hub.
RealtimeHub::RealtimeHub(Store& store, const AuthService& auth, bool keepFrames, int maxFrameBytes, QObject* parent)
    : QObject(parent), store_(store), auth_(auth), keepFrames_(keepFrames), maxFrameBytes_(maxFrameBytes) {}

RealtimeHub::~RealtimeHub() {
  // No presence or signals while the backend itself is going away.
  for (auto it = peers_.cbegin(); it != peers_.cend(); ++it) {
    // abort() can emit disconnected, and onClosed() would then erase from `peers_` during this
    // loop and announce presence. Cutting the connections to the hub first prevents both.
    QObject::disconnect(it.key(), nullptr, this, nullptr);
    it.key()->abort();
    delete it.key();
  }
}

void RealtimeHub::accept(QWebSocket* socket) {
  socket->setParent(this);
  const QString token = QUrlQuery(socket->requestUrl()).queryItemValue("token", QUrl::FullyDecoded);
  const QString userId = auth_.userForAccessToken(token);
  if (userId.isEmpty()) {
    qCInfo(lcDevBackend).noquote() << "GET /socket/websocket 101, closed: missing, unknown or expired token";
    // This socket never enters `peers_`, so onClosed() is not connected for it and it has to
    // arrange its own deletion.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unauthorized"));
    return;
  }
  qCInfo(lcDevBackend).noquote() << "GET /socket/websocket 101";
  // Both limits are needed because one message may arrive split over several frames.
  socket->setMaxAllowedIncomingFrameSize(quint64(maxFrameBytes_));
  socket->setMaxAllowedIncomingMessageSize(quint64(maxFrameBytes_));
  // Asked before the insert, since afterwards the user would count as online in any case. A second
  // socket of the same user therefore announces nothing.
  const bool firstSocket = !isOnline(userId);
  peers_.insert(socket, Peer{userId, auth_.sessionOfAccessToken(token), {}});
  connect(socket, &QWebSocket::textMessageReceived, this,
          [this, socket](const QString& text) { onText(socket, text); });
  connect(socket, &QWebSocket::disconnected, this, [this, socket] { onClosed(socket); });
  Q_EMIT socketConnected();
  if (firstSocket) announcePresence(userId, 1);
}

void RealtimeHub::onClosed(QWebSocket* socket) {
  const auto it = peers_.constFind(socket);
  if (it == peers_.cend()) return;
  // Copied because the erase below destroys the peer it is read from.
  const QString userId = it->userId;
  peers_.erase(it);
  socket->deleteLater();
  Q_EMIT socketDisconnected();
  // The peer is already erased, so this looks at the user's remaining sockets: with two open,
  // closing the first announces nothing and closing the second announces status 0.
  if (!isOnline(userId)) announcePresence(userId, 0);
}

void RealtimeHub::onText(QWebSocket* socket, const QString& text) {
  if (const auto it = peers_.constFind(socket); it == peers_.cend() || it->closing) return;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isArray()) return;  // not a frame: ignored, the socket stays up
  const QJsonArray frame = doc.array();
  // Recorded and signalled before its shape is checked, so an array that is not a valid frame is
  // kept and signalled too.
  if (keepFrames_) frames_.append(frame);
  Q_EMIT frameReceived(frame);
  const auto it = peers_.find(socket);  // a slot of frameReceived may have dropped it
  if (it == peers_.end() || it->closing) return;
  // An array of another size, or with a topic or event that is not a string, gets no reply.
  if (frame.size() == 5 && frame[2].isString() && frame[3].isString()) handleFrame(socket, *it, frame);
}

void RealtimeHub::closeSession(const QString& sessionId) {
  // An empty id would match the peers that have no session id.
  if (sessionId.isEmpty()) return;
  for (auto it = peers_.begin(); it != peers_.end(); ++it) {
    if (it->sessionId != sessionId || it->closing) continue;
    // Nothing more goes in or out at once. The close itself waits a moment: a client that
    // signs out closes its socket as soon as its sign-out is answered, and a close from here
    // that came first would only look to it like a connection to retry.
    it->closing = true;
    // The socket may be deleted during the wait; the guarded pointer then reads as null and the
    // timers do nothing.
    const QPointer<QWebSocket> socket(it.key());
    QTimer::singleShot(kSessionEndGraceMs, this, [this, socket] {
      if (!socket) return;
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Session ended"));
      // A peer that never answers the close loses the connection all the same.
      QTimer::singleShot(2000, this, [socket] {
        if (socket) socket->abort();
      });
    });
  }
}

// Handles one well-formed frame. The order of the branches matters: heartbeat, join and leave work
// without a join, and whatever follows the topic check can rely on the socket having joined.
// Replies repeat the client's references so that it can match them to its request.
void RealtimeHub::handleFrame(QWebSocket* socket, Peer& peer, const QJsonArray& frame) {
  const QJsonValue joinRef = frame[0];
  const QJsonValue ref = frame[1];
  const QString topic = frame[2].toString();
  const QString event = frame[3].toString();
  auto reply = [&](const QJsonObject& payload) { send(socket, {joinRef, ref, topic, "phx_reply", payload}); };

  if (topic == u"phoenix" && event == u"heartbeat") {
    send(socket, {QJsonValue::Null, ref, topic, "phx_reply", kOk});
  } else if (event == u"phx_join") {
    std::optional<QString> refusal;
    // The first refusal wins: a topic in `refusedTopics_` is refused without asking the modules,
    // and once one module refuses, the later ones are not asked.
    if (refusedTopics_.contains(topic)) refusal = QStringLiteral("unauthorized");
    for (DevModule* m : modules_)
      if (!refusal) refusal = m->refuseJoin(peer.userId, topic);
    if (refusal) {
      reply(errorReply(*refusal));
    } else {
      // Joining again replaces the stored reference. The ok is sent before the modules run, so the
      // client sees its join confirmed before any replayed event.
      peer.topics.insert(topic, joinRef);
      reply(kOk);
      const QString userId = peer.userId;
      // The function given to the modules holds a guarded pointer, so calling it after the socket
      // is gone sends nothing.
      const QPointer<QWebSocket> joiner(socket);
      for (DevModule* m : modules_)
        m->joined(userId, topic, [joiner, topic](const QString& event, const QJsonObject& payload) {
          if (joiner) send(joiner, {QJsonValue::Null, QJsonValue::Null, topic, event, payload});
        });
    }
  } else if (event == u"phx_leave") {
    // Leaving a topic that was never joined is also answered ok.
    peer.topics.remove(topic);
    reply(kOk);
  } else if (!peer.topics.contains(topic)) {
    reply(errorReply("unmatched topic"));
  } else if (event == u"typing" && topic.startsWith(QLatin1String("channel:"))) {
    // The one event clients send each other. Who types is the socket's own user: whatever
    // the payload claims is dropped, not passed on.
    const QJsonObject payload{{"user_id", peer.userId},
                              {"username", store_.users.value(peer.userId).value("username")}};
    // Skips the typing socket but not the same user's other sockets. It bypasses publish(), so
    // published() is not emitted for typing.
    broadcast(topic, {QJsonValue::Null, QJsonValue::Null, topic, event, payload}, socket);
  } else {
    // Messages, deletions, presence and the rest are the backend's to announce.
    reply(errorReply("unmatched event"));
  }
}

// The frames go out before the signal, so an event that a directly connected slot derives from
// this one follows it. The signal is emitted even when no socket has joined the topic.
void RealtimeHub::publish(const QString& topic, const QString& event, const QJsonObject& payload) {
  broadcast(topic, {QJsonValue::Null, QJsonValue::Null, topic, event, payload});
  Q_EMIT published(topic, event, payload);
}

void RealtimeHub::closeTopics(const QStringList& topics, const QString& userId) {
  for (auto it = peers_.begin(); it != peers_.end(); ++it) {
    if ((!userId.isEmpty() && it->userId != userId) || it->closing) continue;
    for (const QString& topic : topics) {
      const auto joined = it->topics.constFind(topic);
      if (joined == it->topics.cend()) continue;
      // Carries the reference stored at the join, which tells the client which of its joins has
      // ended.
      send(it.key(), {*joined, *joined, topic, "phx_close", QJsonObject{}});
      it->topics.erase(joined);
    }
  }
}

// Unlike publish(), this does not emit published().
void RealtimeHub::publishToUser(const QString& userId, const QString& topic, const QString& event,
                                const QJsonObject& payload) {
  const QJsonArray frame{QJsonValue::Null, QJsonValue::Null, topic, event, payload};
  for (auto it = peers_.cbegin(); it != peers_.cend(); ++it)
    if (it->userId == userId && !it->closing && it->topics.contains(topic)) send(it.key(), frame);
}

void RealtimeHub::broadcast(const QString& topic, const QJsonArray& frame, const QWebSocket* except) {
  for (auto it = peers_.cbegin(); it != peers_.cend(); ++it)
    if (it.key() != except && !it->closing && it->topics.contains(topic)) send(it.key(), frame);
}

// Status is 1 for online and 0 for offline. A user in two servers causes three publishes, so a
// socket joined to several of those topics receives the update once per topic.
void RealtimeHub::announcePresence(const QString& userId, int status) {
  const QJsonObject payload{{"user_id", userId}, {"status", status}};
  publish("user:" + userId, "presence_update", payload);
  for (const QString& serverId : store_.serverIdsOf(userId)) publish("server:" + serverId, "presence_update", payload);
}

// Affects later joins only; sockets already in the topic stay joined.
void RealtimeHub::refuseJoins(const QString& topic, bool refuse) {
  if (refuse)
    refusedTopics_.insert(topic);
  else
    refusedTopics_.remove(topic);
}

void RealtimeHub::dropAll() {
  // abort() rather than close(): the peers see a broken connection, not a goodbye.
  const auto sockets = peers_.keys();
  // Loops over a copy of the keys, because abort() can lead to onClosed(), which erases from
  // `peers_`.
  for (QWebSocket* socket : sockets) socket->abort();
}

// Sockets marked `closing` still count, so a user whose session has ended goes offline when the
// last socket actually disconnects.
bool RealtimeHub::isOnline(const QString& userId) const {
  for (const Peer& peer : peers_)
    if (peer.userId == userId) return true;
  return false;
}

// Counts distinct users: two sockets of one user and one of another give 2, where socketCount()
// gives 3.
int RealtimeHub::onlineUserCount() const {
  QSet<QString> users;
  for (const Peer& peer : peers_) users.insert(peer.userId);
  return int(users.size());
}

QStringList RealtimeHub::joinedTopics() const {
  QSet<QString> topics;
  for (const Peer& peer : peers_)
    if (!peer.closing)
      for (auto it = peer.topics.cbegin(); it != peer.topics.cend(); ++it) topics.insert(it.key());
  // The set drops topics shared by several sockets but has no fixed order; sorting makes the
  // result predictable.
  QStringList list(topics.begin(), topics.end());
  list.sort();
  return list;
}

}  // namespace ostrim::dev
