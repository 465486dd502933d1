#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QWebSocket;

namespace ostrim::dev {

class AuthService;
class DevModule;
class Store;

// The realtime endpoint: channel frames [join_ref, ref, topic, event, payload]
// over websockets, topics joined per socket, and presence per user.
class RealtimeHub : public QObject {
  Q_OBJECT
 public:
  // `keepFrames`: every frame received is kept for receivedFrames() (test controls only).
  // A client's message larger than `maxFrameBytes` closes its socket.
  RealtimeHub(Store& store, const AuthService& auth, bool keepFrames, int maxFrameBytes, QObject* parent = nullptr);
  ~RealtimeHub() override;

  // Takes ownership. A socket without a valid access token in its address is
  // closed at once with a policy-violation code. A socket belongs to the session of the
  // token it connected with, whatever tokens that session is given later.
  void accept(QWebSocket* socket);
  // Closes the sockets of a session that has ended (a sign-out, a password changed
  // elsewhere): they hear nothing more at once, and unless their peers close them first
  // they are closed (1008) after kSessionEndGraceMs.
  void closeSession(const QString& sessionId);
  static constexpr int kSessionEndGraceMs = 1000;

  void publish(const QString& topic, const QString& event, const QJsonObject& payload);
  // Ends these joins, as a server does when the right to them ends (a kick, a ban, a leave,
  // a deleted server): the sockets hear "phx_close" and nothing more of the topics. An empty
  // user id ends everyone's joins.
  void closeTopics(const QStringList& topics, const QString& userId = {});
  void refuseJoins(const QString& topic, bool refuse);
  void dropAll();
  // The feature modules' realtime rules (join refusals, join replays).
  void setModules(QList<DevModule*> modules) { modules_ = std::move(modules); }
  // Frames to one user's sockets only (every socket of that user that joined the topic).
  void publishToUser(const QString& userId, const QString& topic, const QString& event, const QJsonObject& payload);
  bool isOnline(const QString& userId) const;

  int socketCount() const { return int(peers_.size()); }
  int onlineUserCount() const;
  QStringList joinedTopics() const;
  QList<QJsonArray> receivedFrames() const { return frames_; }

 Q_SIGNALS:
  void frameReceived(const QJsonArray& frame);
  void socketConnected();
  void socketDisconnected();
  // After every publish, for modules that derive events from others (notifications).
  void published(const QString& topic, const QString& event, const QJsonObject& payload);

 private:
  struct Peer {
    QString userId;
    QString sessionId;
    QHash<QString, QJsonValue> topics;  // joined topic → the join's reference
    bool closing = false;               // its session ended: nothing more goes in or out
  };

  void onText(QWebSocket* socket, const QString& text);
  void onClosed(QWebSocket* socket);
  void handleFrame(QWebSocket* socket, Peer& peer, const QJsonArray& frame);
  void broadcast(const QString& topic, const QJsonArray& frame, const QWebSocket* except = nullptr);
  void announcePresence(const QString& userId, int status);

  Store& store_;
  const AuthService& auth_;
  QHash<QWebSocket*, Peer> peers_;
  QSet<QString> refusedTopics_;
  bool keepFrames_;
  int maxFrameBytes_;
  QList<QJsonArray> frames_;
  QList<DevModule*> modules_;
};

}  // namespace ostrim::dev
