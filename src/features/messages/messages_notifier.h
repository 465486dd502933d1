#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/network/realtime_frame.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "features/messages/list_currency.h"
#include "features/messages/message_holders.h"
#include "features/messages/message_list_ops.h"
#include "features/messages/typing_names.h"
#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim {

class ApiClient;
class RealtimeManager;
class NotificationsNotifier;

// The loaded messages of one channel (a direct conversation is a channel too), newest
// first, and every command that changes them: the first page and older pages, sending with
// a nonce (optimistic until the backend's copy replaces it), retry and dismissal, edits,
// deletions and reactions (whose results arrive by realtime), typing, the read
// acknowledgement and the refetch after each reconnect (at once while a screen shows the
// channel, else when one next does). Built again, from nothing, when the
// signed-in user changes; every answer that arrives for an earlier build is dropped.
class MessagesNotifier : public state::Holder {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    MessagesNotifier();
    ~MessagesNotifier() override;

    const state::AsyncValue<MessageList>& state() const { return _state; }
    const MessageList* valueOrNull() const { return _state.valueOrNull(); }
    const QString& channelId() const { return arg(); }
    // Whether the backend reported older messages than the oldest loaded one.
    bool hasMore() const { return _hasMore; }
    bool isLoadingMore() const { return _loadingMore; }
    // Advances with every change of state(). A view that showed the list at `revision` learns
    // here whether every change since only added messages at the newest end, and how many
    // (the first entries of the list now), so that it need not take in the whole list again.
    quint64 revision() const { return _revision; }
    std::optional<qsizetype> addedOnTopSince(quint64 revision) const;

    // Clears the channel's unread marks, makes it the active channel and acknowledges the
    // newest confirmed message. A list kept from the previous account loads now.
    void markRead();
    // Appends the next older page; one request at a time. Failures reach the caller.
    QCoro::Task<> loadMore();
    // Never fails: a refused send leaves the entry failed, with retry and dismiss.
    QCoro::Task<> sendMessage(QString content, std::optional<QString> replyToId = std::nullopt);
    QCoro::Task<> retryMessage(QString nonce);
    void dismissFailedMessage(const QString& nonce);
    // Deletes a message of this client that the backend has not confirmed yet (still sending,
    // or refused): its entry goes at once, and should the backend hold the message after all,
    // its copy is deleted there as soon as it shows up (the send's answer, the realtime event
    // or a page) and is never listed.
    void withdrawMessage(const QString& nonce);
    // Requests only: the list changes when the backend's event arrives. Failures reach the caller.
    QCoro::Task<> editMessage(QString content, QString messageId);
    QCoro::Task<> deleteMessage(QString messageId);
    QCoro::Task<> toggleReaction(QString emoji, QString messageId);
    void sendTyping();

    // What a press of Send asked for, so that the composer can show it.
    enum class SubmitKind {
        edit,          // the message being edited is saved with the text
        message,       // sent (a reply when one was chosen)
        aiQuestion,    // "/ai " sent as a message, and the AI asked
        agentTask,     // "/dev " sent as a message, and the agent started
        serverCommand, // sent as a message, and the channel's server runs the command
        needsServer,   // a server command where no server applies: nothing happens
    };
    struct Submission {
        SubmitKind kind;
        // Completes once the edit, the AI, the agent or the command has answered; throws
        // their failure. A message's own send never fails (see sendMessage).
        QCoro::Task<> outcome;
    };
    // Send from the composer: a trimmed text within the length limit. While a message is
    // being edited (editingMessageProvider) the text is saved to it as written, never run
    // as a command; otherwise it is sent, as a reply to the message of replyingToProvider
    // if any, and a "/ai ", "/dev " or server command is also run. Both holders are cleared
    // at once, unless nothing happens.
    Submission submit(const QString& text);

protected:
    void build() override;

private:
    using Page = std::pair<MessageList, bool>; // newest first, and whether more exist

    // Why a first page is asked: to open the list (a failure is the list's error, a success
    // starts following the channel), or to catch up after a join (a failure is asked again
    // at the connection's pace, until one answers or a later catch-up takes over).
    enum class FirstPage { opening, catchUp };
    QCoro::Task<> _loadFirstPage(FirstPage why);
    QCoro::Task<Page> _fetchPage(std::optional<QString> before);
    QCoro::Task<> _post(QString nonce, QString content, std::optional<QString> replyToId);
    void _applyPostResponse(const QString& nonce, const QJsonValue& body);
    // A copy of a withdrawn message: true when `message` is one (it is then deleted once).
    bool _takeWithdrawn(const Message& message);
    MessageList _withoutWithdrawn(MessageList page);
    QCoro::Task<> _deleteWithdrawn(Message copy);
    void _ackChannel(const QString& messageId);
    QCoro::Task<> _sendAck(QString messageId);
    void _follow();
    void _onChannelEvent(const RealtimeMessage& message);
    void _handleNewMessage(const QJsonObject& payload);
    void _handleMessageUpdated(const QJsonObject& payload);
    void _handleMessageDeleted(const QJsonObject& payload);
    void _handleReactionUpdated(const QJsonObject& payload);
    void _handleTyping(const QJsonObject& payload);
    bool _isActiveChannel();
    QCoro::Task<> _askAi(QString prompt);
    QCoro::Task<> _startAgent(QString prompt);
    QCoro::Task<> _runServerCommand(QString serverId, QString text);

    // The current list, or an empty one while there is none; arrivals waiting are put on it first.
    MessageList _current();
    // `addedOnTop`: how many messages the change added at the newest end and nothing else.
    void _publish(MessageList list, qsizetype addedOnTop = 0);
    void _advance(qsizetype addedOnTop);
    // Whether `incoming` is new to the list (neither its nonce nor its id listed), found
    // without walking the list when no nonce is given.
    bool _isNewOnTop(const Message& incoming);
    // Puts the messages new on top gathered from the connection's latest frames on the list,
    // in one change.
    void _applyArrivals();
    void _note(QSet<QString> FlightJournal::*set, const QString& id);

    std::shared_ptr<ApiClient> _api();
    std::shared_ptr<RealtimeManager> _realtime();
    NotificationsNotifier* _notifications();

    state::AsyncValue<MessageList> _state;
    quint64 _revision = 0;
    // From this revision on, each one added one message at the newest end.
    quint64 _onTopFrom = 0;
    // Messages new on top heard in the frames the connection is handing over now, newest
    // first; they go on the list together once those frames are through.
    MessageList _arrivals;
    // The ids of the list as of revision _listedIdsAt, kept up by the additions on top.
    QSet<QString> _listedIds;
    quint64 _listedIdsAt = 0;
    bool _hasMore = true;
    bool _loadingMore = false;
    // One acknowledgement travels at a time; the newest id asked for meanwhile follows it.
    bool _acking = false;
    std::optional<QString> _ackNext;
    ListCurrency _currency{*this};
    // Nonces of this client's messages withdrawn before the backend confirmed them, and
    // whether the backend's copy has been seen (and its deletion sent).
    QHash<QString, bool> _withdrawn;
    std::vector<std::shared_ptr<FlightJournal>> _flights;
    // Stops following the channel's topic and the connection's returns.
    std::function<void()> _unfollow;
    // The account the list was last loaded for, and the one the last build saw: a list the
    // previous account opened asks nothing for the next one until a screen opens it again.
    std::optional<QString> _servedUser;
    std::optional<std::optional<QString>> _builtFor;
    bool _dormant = false;
    TypingNames _typing;
};

// The server whose slash commands apply in a channel: the channel's own, or for a channel
// the cache knows without one, the selected server; none for a channel it does not know.
std::optional<QString> serverOfChannel(state::Container& container, const QString& channelId);

// Keyed by the channel id; kept for the whole run once created.
inline const state::Family<MessagesNotifier> messagesProvider{
    [](const QString&) { return std::make_unique<MessagesNotifier>(); }};

} // namespace ostrim
