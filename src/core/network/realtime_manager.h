#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "core/network/connection_state.h"
#include "core/network/realtime_frame.h"

class QTimer;

namespace ostrim {

class RealtimeSocket;
class TokenStorage;

struct RealtimeOptions {
    QUrl websocketUrl;
    // Reconnect delay: base × 2^min(attempts, 10), at most cap.
    std::chrono::milliseconds backoffBase{1000};
    std::chrono::milliseconds backoffCap{30000};
    std::chrono::milliseconds heartbeatInterval{30000};
    // The largest incoming message taken in; a larger one drops the connection.
    qint64 maxIncomingMessageBytes = 4 * 1024 * 1024;
    // How long a heartbeat may go without its reply, while nothing else arrives either,
    // before the connection counts as lost: a third of the interval, so a socket that went
    // silent is noticed within 40 s, and a reply held up behind a long burst still counts.
    std::chrono::milliseconds heartbeatReplyTimeout{10000};
    // How long an opening may wait for the endpoint's answer before the attempt counts as
    // failed: a process that stopped still has its connections accepted by the system, and
    // without a limit the client would wait, connecting, for ever.
    std::chrono::milliseconds openTimeout{10000};
};

// The one websocket connection to the realtime endpoint (channel protocol, serialiser
// 2.0.0). Counts joins per topic, keeps the connection alive with a heartbeat, reconnects
// with an exponential backoff and joins every counted topic again after each connect. A
// heartbeat left without its reply (and nothing else heard) for the reply time-out is a
// lost connection, as a dropped one is.
class RealtimeManager : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const RealtimeMessage&)>;
    using Unsubscribe = std::function<void()>;
    // Renews the stored token pair (the REST client's one shared refresh): true once a new
    // pair is stored. A refused renewal ends the session there, and with it the tokens.
    using TokenRenewal = std::function<QCoro::Task<bool>()>;

    RealtimeManager(std::shared_ptr<TokenStorage> storage, RealtimeOptions options, QObject* parent = nullptr);
    ~RealtimeManager() override;

    // Asked when the endpoint turns a connection down for the token it carried.
    void setTokenRenewal(TokenRenewal renewal) { _renewTokens = std::move(renewal); }

    ConnectionState state() const { return _state; }
    int reconnectAttempts() const { return _reconnectAttempts; }
    // Whether a connection has been attempted since the last connect() began; false while
    // a connect() still reads its token, and after a disconnect().
    bool hasTried() const { return _tried; }

    // Completes when the attempt it started has connected or failed.
    QCoro::Task<> connect();
    // Like connect, but an open socket is replaced by one opened with the stored token,
    // keeping every counted join and listener.
    QCoro::Task<> reopen();
    // Ends the connection at the caller's request: no reconnect, every topic and listener dropped.
    void disconnect();
    void dispose();
    // Reconnects now instead of after the backoff.
    void retryNow();
    // The wait before try number `attempt` (from 0) of anything that follows this
    // connection's pace: base × 2^min(attempt, 10), at most the cap.
    std::chrono::milliseconds backoff(int attempt) const;

    void joinTopic(const QString& topic);
    void leaveTopic(const QString& topic);
    // Adds a listener (no frame is sent); the action removes it again.
    [[nodiscard]] Unsubscribe subscribe(const QString& topic, Listener listener);
    void push(const QString& topic, const QString& event, const QJsonObject& payload);

    // Handles one incoming frame as if the connection had delivered it (the benchmark
    // drives delivery through here).
    void receiveFrame(const QString& text);

Q_SIGNALS:
    // Every state change, delivered after the current event-loop step (so a listener that
    // sees connected finds the topics already joined again). Not replayed on connecting.
    void connectionState(ostrim::ConnectionState state);
    // The backend confirmed the first join of a topic on an open connection. Whatever was
    // published on the topic before the join took effect is only in the backend's pages.
    void topicJoined(const QString& topic);
    // The backend confirmed a join that was sent again after a reconnect. Whatever was
    // published on the topic while the connection was down is only in the backend's pages.
    void topicRejoined(const QString& topic);
    // The frames taken in one go have all been heard; the rest of a burst waits for a later
    // turn. What a listener gathered from them to apply together is applied now.
    void framesHeard();
    // A reconnect was scheduled: its attempt number (from 1) and delay.
    void reconnectScheduled(int attempt, std::chrono::milliseconds delay);
    // Internal: the running attempt has connected or failed.
    void attemptSettled();

private:
    struct Subscription {
        quint64 id;
        Listener listener;
        bool active = true;
    };
    using SubscriptionList = std::vector<std::shared_ptr<Subscription>>;

    QCoro::Task<> _attemptConnect();
    QCoro::Task<> _reconnect();
    void _onOpened();
    void _onSocketError(const QString& error);
    void _onRefused(const QString& error);
    void _onDisconnect();
    void _dropChannel();
    void _setState(ConnectionState state);
    void _startHeartbeat();
    void _stopHeartbeat();
    // Something arrived on the open connection: a heartbeat reply may still be behind it.
    void _heardFromConnection();
    void _cancelReconnectTimer();
    void _sendJoinFrame(const QString& topic, bool rejoin = false);
    void _resubscribeAll();
    void _send(const QString& frame);
    void _onMessage(const QString& text);
    // The socket's frames are taken a few milliseconds' worth per event-loop turn, so that
    // a burst leaves the thread free to paint and take input between them.
    void _queueFrames(quint64 connection, const QStringList& frames);
    void _drainFrames();
    void _deliver(const RealtimeMessage& message);
    // "<error> (<address>)" with the token taken out.
    QString _describeFailure(const QString& error) const;
    void _dropListeners(const QString& topic);
    QString _scrub(QString text) const;

    std::shared_ptr<TokenStorage> _storage;
    RealtimeOptions _options;
    TokenRenewal _renewTokens;
    // The token of the open or opening connection, and the one the endpoint last turned
    // down: a reconnect renews the pair before it offers that token again.
    QString _channelToken;
    std::optional<QString> _refusedToken;
    // A renewal was made since the last refusal's connect: a refusal of the renewed token
    // waits out the backoff like any failed attempt.
    bool _renewedSinceConnect = false;
    bool _renewing = false;
    RealtimeSocket* _socket;
    // The open or opening connection of _socket (0 for none) and its address.
    quint64 _channel = 0;
    QUrl _channelUrl;
    QTimer* _reconnectTimer;
    QTimer* _heartbeatTimer;
    QTimer* _heartbeatReplyTimer;
    QTimer* _openTimer;
    int _reconnectAttempts = 0;
    bool _intentionalDisconnect = false;
    bool _tried = false;
    quint64 _refCounter = 0;
    struct PendingJoin {
        QString topic;
        bool rejoin;
    };
    std::map<QString, PendingJoin> _pendingJoins;
    // The reference of the last join sent for each topic: a close that names an earlier
    // join (the topic was left and joined again meanwhile) ends nothing that is open now.
    std::map<QString, QString> _joinRefs;
    std::map<QString, SubscriptionList> _listeners;
    // In the order topics were first joined, for the rejoin after a connect.
    std::vector<std::pair<QString, int>> _joinCounts;
    ConnectionState _state = ConnectionState::disconnected;
    quint64 _nextSubscriptionId = 1;
    struct Incoming {
        quint64 connection;
        QString text;
    };
    std::deque<Incoming> _incoming;
    bool _drainQueued = false;
    // What the listeners of the last run took, once it was heard, for each of its frames.
    double _heardNsPerFrame = 0;
};

} // namespace ostrim
