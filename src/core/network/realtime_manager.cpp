#include "core/network/realtime_manager.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include "core/logging/log_categories.h"
#include "core/network/realtime_socket.h"
#include "core/storage/token_storage.h"

namespace ostrim {

namespace {

bool isUp(ConnectionState s) { return s == ConnectionState::connected || s == ConnectionState::connecting; }

// A join reply's "response" as it appears in the log.
QString describe(const QJsonValue& value)
{
    if (value.isObject()) {
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    if (value.isArray()) {
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    }
    if (value.isString()) {
        return value.toString();
    }
    return value.isBool() ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
         : value.isDouble() ? QString::number(value.toDouble())
                            : QStringLiteral("null");
}

} // namespace

RealtimeManager::RealtimeManager(std::shared_ptr<TokenStorage> storage, RealtimeOptions options, QObject* parent)
    : QObject(parent), _storage(std::move(storage)), _options(std::move(options)), _socket(new RealtimeSocket(this)),
      _reconnectTimer(new QTimer(this)), _heartbeatTimer(new QTimer(this)), _heartbeatReplyTimer(new QTimer(this)),
      _openTimer(new QTimer(this))
{
    qRegisterMetaType<ostrim::ConnectionState>();
    // Whatever the socket says of a connection it no longer carries is not heard.
    QObject::connect(_socket, &RealtimeSocket::opened, this, [this](quint64 id) {
        if (id == _channel) {
            _onOpened();
        }
    });
    QObject::connect(_socket, &RealtimeSocket::closed, this, [this](quint64 id) {
        if (id == _channel) {
            _onDisconnect();
        }
    });
    QObject::connect(_socket, &RealtimeSocket::failed, this, [this](quint64 id, const QString& error) {
        if (id == _channel) {
            _onSocketError(error);
        }
    });
    QObject::connect(_socket, &RealtimeSocket::refused, this, [this](quint64 id, const QString& error) {
        if (id == _channel) {
            _onRefused(error);
        }
    });
    QObject::connect(_socket, &RealtimeSocket::framesReceived, this, [this](quint64 id, const QStringList& frames) {
        if (id == _channel) {
            _heardFromConnection();
            _queueFrames(id, frames);
        } else {
            // Not read here any more: counted as applied, so it never holds the socket thread.
            qint64 characters = 0;
            for (const QString& frame : frames) {
                characters += frame.size();
            }
            _socket->applied(id, characters);
        }
    });
    _reconnectTimer->setSingleShot(true);
    QObject::connect(_reconnectTimer, &QTimer::timeout, this, [this] { _reconnect(); });
    QObject::connect(_heartbeatTimer, &QTimer::timeout, this, [this] {
        _send(RealtimeFrame::encode(QJsonValue::Null, QJsonValue::Null, QStringLiteral("phoenix"),
                                    QStringLiteral("heartbeat"), {}));
        if (!_heartbeatReplyTimer->isActive()) {
            _heartbeatReplyTimer->start(_options.heartbeatReplyTimeout);
        }
    });
    _heartbeatReplyTimer->setSingleShot(true);
    _openTimer->setSingleShot(true);
    QObject::connect(_openTimer, &QTimer::timeout, this, [this] {
        if (_state == ConnectionState::connecting) {
            _onSocketError(QStringLiteral("no answer to the opening within %1 ms").arg(_options.openTimeout.count()));
        }
    });
    // A socket can stay open while nothing comes through it any more; only the silence tells.
    QObject::connect(_heartbeatReplyTimer, &QTimer::timeout, this, [this] {
        if (_state == ConnectionState::connected) {
            _onSocketError(QStringLiteral("no heartbeat reply within %1 ms").arg(_options.heartbeatReplyTimeout.count()));
        }
    });
}

RealtimeManager::~RealtimeManager()
{
    _intentionalDisconnect = true;
    _dropChannel();
}

// ---- connection ----

QCoro::Task<> RealtimeManager::connect()
{
    if (isUp(_state)) {
        co_return;
    }
    _intentionalDisconnect = false;
    _tried = false;
    _reconnectAttempts = 0;
    _refusedToken.reset();
    _renewedSinceConnect = false;
    co_await _attemptConnect();
}

QCoro::Task<> RealtimeManager::reopen()
{
    // What the earlier socket said and is not applied yet was said to the earlier session.
    _incoming.clear();
    if (isUp(_state)) {
        // The socket was opened for an earlier session and speaks as that user.
        const bool wasConnecting = _state == ConnectionState::connecting;
        _stopHeartbeat();
        _cancelReconnectTimer();
        _dropChannel();
        _pendingJoins.clear();
        _setState(ConnectionState::disconnected);
        if (wasConnecting) {
            Q_EMIT attemptSettled();
        }
    }
    co_await connect();
}

QCoro::Task<> RealtimeManager::_attemptConnect()
{
    if (_intentionalDisconnect || isUp(_state)) {
        co_return;
    }
    QPointer<RealtimeManager> self(this);
    const std::shared_ptr<TokenStorage> storage = _storage;
    const std::optional<QString> token = co_await storage->getAccessToken();
    // Another attempt or a disconnect may have happened while the token was read.
    if (!self || !token || _intentionalDisconnect || isUp(_state)) {
        co_return;
    }
    _tried = true;
    _setState(ConnectionState::connecting);

    QUrl url = _options.websocketUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(*token)));
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("2.0.0"));
    url.setQuery(query);

    _channelUrl = url;
    _channelToken = *token;
    _channel = _socket->open(url, _options.maxIncomingMessageBytes);
    _openTimer->start(_options.openTimeout);
    co_await qCoro(this, &RealtimeManager::attemptSettled);
}

void RealtimeManager::_onOpened()
{
    if (_state != ConnectionState::connecting) {
        return;
    }
    _openTimer->stop();
    _setState(ConnectionState::connected);
    _reconnectAttempts = 0;
    _refusedToken.reset();
    _renewedSinceConnect = false;
    _startHeartbeat();
    _resubscribeAll();
    Q_EMIT attemptSettled();
}

void RealtimeManager::_onSocketError(const QString& socketError)
{
    const QString error = _describeFailure(socketError);
    if (_state == ConnectionState::connecting) {
        qCDebug(lcRealtime).noquote() << "[WS] Connection failed: " + error;
    } else {
        qCDebug(lcRealtime).noquote() << "[WS] Error: " + error;
    }
    _onDisconnect();
}

void RealtimeManager::_onRefused(const QString& socketError)
{
    if (!isUp(_state)) {
        return;
    }
    // The stored token may have been renewed meanwhile; only this one is known to be refused.
    _refusedToken = _channelToken;
    _onSocketError(socketError);
}

void RealtimeManager::_onDisconnect()
{
    if (!isUp(_state)) {
        return; // a second notice of the same drop
    }
    const bool wasConnecting = _state == ConnectionState::connecting;
    _stopHeartbeat();
    _dropChannel();
    _setState(ConnectionState::disconnected);
    if (wasConnecting) {
        Q_EMIT attemptSettled();
    }
    if (_intentionalDisconnect) {
        return;
    }
    // A refused token is renewed at once; only a refusal of a renewed one waits.
    const bool renewNow = _refusedToken && _renewTokens && !_renewedSinceConnect;
    const std::chrono::milliseconds delay = renewNow ? std::chrono::milliseconds(0) : backoff(_reconnectAttempts);
    qCDebug(lcRealtime).noquote() << QStringLiteral("[WS] Reconnecting in %1s (attempt %2)")
                                         .arg(delay.count() / 1000)
                                         .arg(_reconnectAttempts + 1);
    _setState(ConnectionState::reconnecting);
    ++_reconnectAttempts;
    _cancelReconnectTimer();
    _reconnectTimer->start(delay);
    Q_EMIT reconnectScheduled(_reconnectAttempts, delay);
}

std::chrono::milliseconds RealtimeManager::backoff(int attempt) const
{
    const std::chrono::milliseconds doubled = _options.backoffBase * (qint64(1) << std::clamp(attempt, 0, 10));
    return std::min(doubled, _options.backoffCap);
}

QCoro::Task<> RealtimeManager::_reconnect()
{
    if (_intentionalDisconnect) {
        co_return;
    }
    QPointer<RealtimeManager> self(this);
    const std::shared_ptr<TokenStorage> storage = _storage;
    std::optional<QString> token = co_await storage->getAccessToken();
    if (!self || _intentionalDisconnect || isUp(_state) || _renewing) {
        co_return;
    }
    if (token && _refusedToken && *token == *_refusedToken && _renewTokens) {
        // Offering the refused token again would be refused again: renew the pair first,
        // through the one refresh every REST request shares.
        _renewing = true;
        _renewedSinceConnect = true;
        const QString refused = *_refusedToken;
        const TokenRenewal renew = _renewTokens;
        bool renewed = false;
        try {
            renewed = co_await renew();
        } catch (...) {
            renewed = false;
        }
        if (!self) {
            co_return;
        }
        _renewing = false;
        if (_intentionalDisconnect || isUp(_state)) {
            co_return;
        }
        token = co_await storage->getAccessToken();
        if (!self || _intentionalDisconnect || isUp(_state) || _renewing) {
            co_return;
        }
        if (token && !renewed && *token == refused) {
            // The backend could not renew it now (down, or failing): try again after the
            // backoff, as after any failed attempt.
            qCDebug(lcRealtime).noquote() << "[WS] Token renewal failed, retrying later";
            _setState(ConnectionState::reconnecting);
            const std::chrono::milliseconds delay = backoff(_reconnectAttempts);
            ++_reconnectAttempts;
            _cancelReconnectTimer();
            _reconnectTimer->start(delay);
            Q_EMIT reconnectScheduled(_reconnectAttempts, delay);
            co_return;
        }
    }
    if (!token) {
        qCDebug(lcRealtime).noquote() << "[WS] No token available, aborting reconnect";
        _setState(ConnectionState::disconnected);
        co_return;
    }
    co_await _attemptConnect();
}

void RealtimeManager::retryNow()
{
    if (_intentionalDisconnect || isUp(_state) || _renewing) {
        return;
    }
    _cancelReconnectTimer();
    _reconnect();
}

void RealtimeManager::disconnect()
{
    const bool wasConnecting = _state == ConnectionState::connecting;
    _intentionalDisconnect = true;
    // Nothing was lost: an end asked for (a sign-out) is no dropped connection to tell of.
    _tried = false;
    _stopHeartbeat();
    _cancelReconnectTimer();
    _dropChannel();
    _pendingJoins.clear();
    _incoming.clear();
    _setState(ConnectionState::disconnected);
    for (auto& [topic, list] : _listeners) {
        for (auto& s : list) {
            s->active = false;
        }
    }
    _listeners.clear();
    _joinCounts.clear();
    _joinRefs.clear();
    if (wasConnecting) {
        Q_EMIT attemptSettled();
    }
}

void RealtimeManager::dispose() { disconnect(); }

void RealtimeManager::_dropChannel()
{
    _openTimer->stop();
    if (const quint64 channel = std::exchange(_channel, 0)) {
        _socket->close(channel);
    }
}

void RealtimeManager::_setState(ConnectionState state)
{
    _state = state;
    // Listeners hear of it after the current step, when its frames have been sent.
    QMetaObject::invokeMethod(this, [this, state] { Q_EMIT connectionState(state); }, Qt::QueuedConnection);
}

void RealtimeManager::_startHeartbeat()
{
    _stopHeartbeat();
    _heartbeatTimer->start(_options.heartbeatInterval);
}

void RealtimeManager::_stopHeartbeat()
{
    _heartbeatTimer->stop();
    _heartbeatReplyTimer->stop();
}

void RealtimeManager::_heardFromConnection()
{
    if (_heartbeatReplyTimer->isActive()) {
        _heartbeatReplyTimer->start(_options.heartbeatReplyTimeout);
    }
}

void RealtimeManager::_cancelReconnectTimer() { _reconnectTimer->stop(); }

QString RealtimeManager::_describeFailure(const QString& error) const
{
    // The endpoint tells which connection failed; the scrub keeps its token out.
    return _scrub(error + QStringLiteral(" (") + _channelUrl.toString() + QLatin1Char(')'));
}

QString RealtimeManager::_scrub(QString text) const
{
    // The connection address carries the access token: it never reaches a log line.
    const QString token = QUrlQuery(_channelUrl).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (!token.isEmpty()) {
        text.replace(token, QStringLiteral("…"));
    }
    static const QRegularExpression tokenParam(QStringLiteral("token=[^&\\s]*"));
    text.replace(tokenParam, QStringLiteral("token=…"));
    return text;
}

// ---- topics ----

void RealtimeManager::_sendJoinFrame(const QString& topic, bool rejoin)
{
    ++_refCounter;
    const QString ref = QString::number(_refCounter);
    _pendingJoins[ref] = PendingJoin{topic, rejoin};
    _joinRefs[topic] = ref;
    _send(RealtimeFrame::encode(ref, ref, topic, QStringLiteral("phx_join"), {}));
}

void RealtimeManager::_resubscribeAll()
{
    const auto topics = _joinCounts;
    for (const auto& [topic, count] : topics) {
        _sendJoinFrame(topic, true);
    }
}

void RealtimeManager::joinTopic(const QString& topic)
{
    auto it = std::find_if(_joinCounts.begin(), _joinCounts.end(), [&](const auto& e) { return e.first == topic; });
    if (it != _joinCounts.end()) {
        ++it->second;
        return;
    }
    _joinCounts.emplace_back(topic, 1);
    _sendJoinFrame(topic);
}

void RealtimeManager::leaveTopic(const QString& topic)
{
    auto it = std::find_if(_joinCounts.begin(), _joinCounts.end(), [&](const auto& e) { return e.first == topic; });
    if (it != _joinCounts.end() && it->second >= 2) {
        --it->second;
        return;
    }
    if (it != _joinCounts.end()) {
        _joinCounts.erase(it);
        _joinRefs.erase(topic);
    }
    _send(RealtimeFrame::encode(QJsonValue::Null, QJsonValue::Null, topic, QStringLiteral("phx_leave"), {}));
    _dropListeners(topic);
}

RealtimeManager::Unsubscribe RealtimeManager::subscribe(const QString& topic, Listener listener)
{
    const quint64 id = _nextSubscriptionId++;
    _listeners[topic].push_back(std::make_shared<Subscription>(Subscription{id, std::move(listener)}));
    QPointer<RealtimeManager> self(this);
    return [self, topic, id] {
        if (!self) {
            return;
        }
        auto it = self->_listeners.find(topic);
        if (it == self->_listeners.end()) {
            return;
        }
        auto& list = it->second;
        auto sub = std::find_if(list.begin(), list.end(), [id](const auto& s) { return s->id == id; });
        if (sub != list.end()) {
            (*sub)->active = false;
            list.erase(sub);
        }
    };
}

void RealtimeManager::_dropListeners(const QString& topic)
{
    auto it = _listeners.find(topic);
    if (it == _listeners.end()) {
        return;
    }
    for (auto& s : it->second) {
        s->active = false;
    }
    _listeners.erase(it);
}

void RealtimeManager::push(const QString& topic, const QString& event, const QJsonObject& payload)
{
    _send(RealtimeFrame::encode(QJsonValue::Null, QString::number(QDateTime::currentMSecsSinceEpoch()), topic, event,
                                payload));
}

void RealtimeManager::_send(const QString& frame)
{
    if (_state == ConnectionState::connected && _channel) {
        _socket->send(_channel, frame);
    }
}

// ---- incoming ----

void RealtimeManager::_queueFrames(quint64 connection, const QStringList& frames)
{
    // Copied out at once: the socket thread's copies go back to that thread's allocator
    // now, which keeps hold of what it once held; the backlog waits here, in memory this
    // thread gives back, and the socket reads no further while it is large.
    for (const QString& frame : frames) {
        _incoming.push_back({connection, QString(frame.constData(), frame.size())});
    }
    if (_drainQueued) {
        return;
    }
    _drainQueued = true;
    QTimer::singleShot(0, this, [this] { _drainFrames(); });
}

void RealtimeManager::receiveFrame(const QString& text)
{
    const QPointer<RealtimeManager> self(this);
    _onMessage(text);
    if (self) {
        Q_EMIT framesHeard();
    }
}

void RealtimeManager::_drainFrames()
{
    // About a quarter of a frame at 60 Hz; the rest waits for the next turn.
    constexpr qint64 budgetNs = 4'000'000;
    _drainQueued = false;
    // A listener may end the session, and with it this manager.
    const QPointer<RealtimeManager> self(this);
    QElapsedTimer clock;
    clock.start();
    qint64 taken = 0;
    // What was applied of which connection, told to the socket as the connection changes
    // and at the end of the turn.
    quint64 from = 0;
    qint64 characters = 0;
    const auto tell = [&] {
        if (characters > 0) {
            _socket->applied(from, std::exchange(characters, 0));
        }
    };
    while (!_incoming.empty()) {
        Incoming next = std::move(_incoming.front());
        _incoming.pop_front();
        if (next.connection != from) {
            tell();
            from = next.connection;
        }
        characters += next.text.size();
        _onMessage(next.text);
        if (!self) {
            return;
        }
        ++taken;
        // What listeners do once the run is heard counts against the turn as well, at the
        // cost per frame the last run showed.
        if (!_incoming.empty() && clock.nsecsElapsed() + qint64(_heardNsPerFrame * double(taken)) >= budgetNs) {
            if (!_drainQueued) {
                _drainQueued = true;
                QTimer::singleShot(0, this, [this] { _drainFrames(); });
            }
            break;
        }
    }
    tell();
    if (taken > 0 && from == _channel) {
        _heardFromConnection();
    }
    const qint64 heardFrom = clock.nsecsElapsed();
    Q_EMIT framesHeard();
    if (self && taken > 0) {
        _heardNsPerFrame = double(clock.nsecsElapsed() - heardFrom) / double(taken);
    }
}

void RealtimeManager::_onMessage(const QString& text)
{
    try {
        const RealtimeFrame frame = RealtimeFrame::decode(text);
        if (frame.event == QLatin1String("phx_reply") && frame.topic == QLatin1String("phoenix")) {
            _heartbeatReplyTimer->stop();
        }
        if (frame.event == QLatin1String("phx_reply") && frame.reference) {
            auto pending = _pendingJoins.find(*frame.reference);
            if (pending != _pendingJoins.end()) {
                const QString joined = pending->second.topic;
                const bool rejoined = pending->second.rejoin;
                _pendingJoins.erase(pending);
                if (frame.payload.value(QStringLiteral("status")).toString() == QLatin1String("error")) {
                    const QJsonValue response = frame.payload.value(QStringLiteral("response"));
                    qCDebug(lcRealtime).noquote() << "[WS] Join failed for " + joined + ": " + describe(response);
                    if (!response.isObject() && !response.isNull() && !response.isUndefined()) {
                        throw RealtimeFrameError("join response is not an object");
                    }
                    _deliver({joined, QStringLiteral("join_error"), response.toObject()});
                } else if (rejoined) {
                    Q_EMIT topicRejoined(joined);
                } else {
                    Q_EMIT topicJoined(joined);
                }
            }
        }
        if (frame.joinReference) {
            const auto current = _joinRefs.find(frame.topic);
            if (current == _joinRefs.end() || current->second != *frame.joinReference) {
                qCDebug(lcRealtime).noquote() << "[WS] Ignoring the close of an earlier join of " + frame.topic;
                return;
            }
        }
        _deliver({frame.topic, frame.event, frame.payload});
    } catch (const std::exception& e) {
        qCDebug(lcRealtime).noquote() << "[WS] Failed to parse message: " + QString::fromUtf8(e.what());
    }
}

void RealtimeManager::_deliver(const RealtimeMessage& message)
{
    auto it = _listeners.find(message.topic);
    if (it == _listeners.end()) {
        return;
    }
    // A snapshot: listeners may subscribe or unsubscribe while being called. One removed
    // meanwhile is skipped (its owner may be gone); one added meanwhile waits for the next frame.
    const SubscriptionList snapshot = it->second;
    // The line keeps the prefix of an unreadable frame and says whose failure it was.
    const auto listenerFailed = [&message](const QString& what) {
        qCDebug(lcRealtime).noquote()
            << QStringLiteral("[WS] Failed to parse message: a listener of %1 failed on \"%2\": %3")
                   .arg(message.topic, message.event, what);
    };
    for (const auto& s : snapshot) {
        if (!s->active) {
            continue;
        }
        // One listener's failure is its own: the others of the topic still hear the frame.
        try {
            s->listener(message);
        } catch (const std::exception& e) {
            listenerFailed(QString::fromUtf8(e.what()));
        } catch (...) {
            listenerFailed(QStringLiteral("unknown failure"));
        }
    }
}

} // namespace ostrim
