#pragma once

#include <optional>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/async_value.h"
#include "core/state/container.h"
#include "features/messages/channel_events.h"
#include "features/messages/list_currency.h"
#include "features/messages/loaded_messages.h"
#include "features/messages/message_commands.h"
#include "features/messages/message_holders.h"
#include "features/messages/message_outbox.h"
#include "features/messages/message_pages.h"
#include "features/messages/read_acknowledgement.h"
#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim {

// The loaded messages of one channel (a direct conversation is a channel too), newest
// first, and every command that changes them: the first page and older pages, sending with
// a nonce (optimistic until the backend's copy replaces it), retry and dismissal, edits,
// deletions and reactions (whose results arrive by realtime), typing, the read
// acknowledgement and the refetch after each reconnect (at once while a screen shows the
// channel, else when one next does). Built again, from nothing, when the
// signed-in user changes; every answer that arrives for an earlier build is dropped.
// The holder puts together the parts that do this: the published list (LoadedMessages), its
// pages (MessagePages), the realtime frames applied to it (ChannelEvents), what this client
// sends (MessageOutbox), the read acknowledgement and the commands answered by realtime.
class MessagesNotifier : public state::Holder {
    Q_OBJECT
public:
    static constexpr int kPageSize = MessagePages::kPageSize;

    MessagesNotifier();
    ~MessagesNotifier() override;

    const state::AsyncValue<MessageList>& state() const { return _list.state(); }
    const MessageList* valueOrNull() const { return _list.state().valueOrNull(); }
    const QString& channelId() const { return arg(); }
    // Whether the backend reported older messages than the oldest loaded one.
    bool hasMore() const { return _pages.hasMore(); }
    bool isLoadingMore() const { return _pages.isLoadingMore(); }
    // Advances with every change of state(). A view that showed the list at `revision` learns
    // here whether every change since only added messages at the newest end, and how many
    // (the first entries of the list now), so that it need not take in the whole list again.
    quint64 revision() const { return _list.revision(); }
    std::optional<qsizetype> addedOnTopSince(quint64 revision) const { return _list.addedOnTopSince(revision); }

    // Clears the channel's unread marks, makes it the active channel and acknowledges the
    // newest confirmed message. A list kept from the previous account loads now.
    void markRead();
    // Appends the next older page; one request at a time. Failures reach the caller.
    QCoro::Task<> loadMore() { return _pages.loadMore(); }
    // Never fails: a refused send leaves the entry failed, with retry and dismiss.
    QCoro::Task<> sendMessage(QString content, std::optional<QString> replyToId = std::nullopt)
    {
        return _outbox.send(std::move(content), std::move(replyToId));
    }
    QCoro::Task<> retryMessage(QString nonce) { return _outbox.retry(std::move(nonce)); }
    void dismissFailedMessage(const QString& nonce) { _outbox.dismissFailed(nonce); }
    // Deletes a message of this client that the backend has not confirmed yet (still sending,
    // or refused): its entry goes at once, and should the backend hold the message after all,
    // its copy is deleted there as soon as it shows up (the send's answer, the realtime event
    // or a page) and is never listed.
    void withdrawMessage(const QString& nonce) { _outbox.withdraw(nonce); }
    // Requests only: the list changes when the backend's event arrives. Failures reach the caller.
    QCoro::Task<> editMessage(QString content, QString messageId)
    {
        return _commands.edit(std::move(content), std::move(messageId));
    }
    QCoro::Task<> deleteMessage(QString messageId) { return _commands.remove(std::move(messageId)); }
    QCoro::Task<> toggleReaction(QString emoji, QString messageId)
    {
        return _commands.toggleReaction(std::move(emoji), std::move(messageId));
    }
    void sendTyping() { _commands.sendTyping(); }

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
    // Declared in the order they are built: each part is given those above it.
    LoadedMessages _list{[this] { notifyChanged(); }};
    ListCurrency _currency{*this};
    MessageOutbox _outbox{*this, _list, _currency};
    ReadAcknowledgement _acks{*this, _currency};
    ChannelEvents _events{*this,   _list, _currency,
                          _outbox, _acks, [this] { _pages.loadFirstPage(MessagePages::FirstPage::catchUp); }};
    MessagePages _pages{*this, _list, _currency, _outbox, _acks, _events};
    MessageCommands _commands{*this};
    // The account the list was last loaded for, and the one the last build saw: a list the
    // previous account opened asks nothing for the next one until a screen opens it again.
    std::optional<QString> _servedUser;
    std::optional<std::optional<QString>> _builtFor;
    bool _dormant = false;
};

// The server whose slash commands apply in a channel: the channel's own, or for a channel
// the cache knows without one, the selected server; none for a channel it does not know.
std::optional<QString> serverOfChannel(state::Container& container, const QString& channelId);

// Keyed by the channel id; kept for the whole run once created.
inline const state::Family<MessagesNotifier> messagesProvider{
    [](const QString&) { return std::make_unique<MessagesNotifier>(); }};

} // namespace ostrim
