/*
 * Rebuilds a channel's list from nothing, marks the channel read, and turns the composer's text
 * into an edit, a message, or a message with a command behind it. A build clears the earlier state
 * first and only then decides whether to load; a list it leaves dormant is woken by markRead().
 * What submit() sends goes through the same sendMessage() and editMessage() that other callers
 * use.
 */
#include "features/messages/messages_notifier.h"

#include "features/auth/signed_in_user.h"

#include "features/channels/channel_cache.h"
#include "features/messages/composer_commands.h"
#include "features/messages/message_list_ops.h"
#include "features/notifications/notifications_notifier.h"
#include "features/servers/selected_server.h"

namespace ostrim {

MessagesNotifier::MessagesNotifier() = default;

MessagesNotifier::~MessagesNotifier() = default;

void MessagesNotifier::build()
{
    const std::optional<QString> user = watchSignedInUserId(*this);
    _pages.restart();
    // Must come before the first page is asked: loads still waiting from the previous build then
    // find their stamp no longer current and stop before touching the list.
    _currency.rebuilt();
    _outbox.clear();
    _acks.restart();
    // What one build showed never shows under the next (another account's messages above all).
    _list.restart(state::AsyncValue<MessageList>::loading());
    _events.restart(&read(typingUsersProvider(channelId())));
    // Example: A loads the list, signs out, and B signs in. _servedUser is still A and the user
    // has changed, so the list goes dormant. When markRead() invalidates it, the next build sees B
    // twice, userChanged is false, and the page is loaded for B.
    const bool userChanged = _builtFor != user;
    _builtFor = user;
    _dormant = false;
    if (!user) {
        // Signed out is an empty list, not a loading one. _servedUser stays as it was, so the same
        // account coming back loads at once.
        _list.restart(state::AsyncValue<MessageList>::data({}));
        return;
    }
    // Kept from the previous account's run: its page, its topic and its catch-ups are not
    // this account's work. It waits, loading, until a screen opens the channel again.
    if (userChanged && _servedUser && *_servedUser != *user) {
        _dormant = true;
        return;
    }
    _servedUser = user;
    // Not awaited: a failed opening fetch becomes the list's error.
    _pages.loadFirstPage(MessagePages::FirstPage::opening);
}

void MessagesNotifier::markRead()
{
    if (_dormant) {
        // Opened on screen: now it is this account's list.
        invalidateSelf();
    }
    NotificationsNotifier* n = &read(notificationsProvider.ref());
    n->clearChannelUnread(channelId());
    n->clearDmUnread(channelId());
    n->setActiveChannel(channelId());
    // Without a loaded list there is nothing to acknowledge yet; the opening load does it through
    // acknowledgeIfShown() when its page arrives.
    if (const MessageList* list = valueOrNull()) {
        if (const auto newest = newestConfirmedId(*list)) {
            _acks.acknowledge(*newest);
        }
    }
}

std::optional<QString> serverOfChannel(state::Container& container, const QString& channelId)
{
    const Channel* channel = container.read(channelCacheProvider.ref()).value().find(channelId);
    if (!channel) {
        return std::nullopt;
    }
    if (channel->serverId) {
        return channel->serverId;
    }
    return container.read(selectedServerIdProvider.ref()).value();
}

MessagesNotifier::Submission MessagesNotifier::submit(const QString& text)
{
    auto done = []() -> QCoro::Task<> { co_return; };
    auto& editing = read(editingMessageProvider(channelId()));
    // A copy, because the holder is emptied before the id is used.
    if (const std::optional<Message> edited = editing.value()) {
        editing.set(std::nullopt);
        return {SubmitKind::edit, editMessage(text, edited->id)};
    }
    const ComposedSend composed = classifySend(text);
    std::optional<QString> server;
    if (composed.kind == SendKind::serverCommand) {
        server = serverOfChannel(container(), channelId());
        // Checked before the reply target is cleared, so that a refusal leaves the composer's
        // state untouched.
        if (!server) {
            return {SubmitKind::needsServer, done()};
        }
    }
    auto& replying = read(replyingToProvider(channelId()));
    const std::optional<QString> target = replying.value() ? std::optional(replying.value()->id) : std::nullopt;
    replying.set(std::nullopt);
    switch (composed.kind) {
    case SendKind::ai:
        // The message's own task is dropped; the caller gets the command's task, whose failure is
        // the one to show.
        sendMessage(QStringLiteral("/ai ") + composed.argument, target);
        return {SubmitKind::aiQuestion, _commands.askAi(composed.argument)};
    case SendKind::dev:
        sendMessage(QStringLiteral("/dev ") + composed.argument, target);
        return {SubmitKind::agentTask, _commands.startAgent(composed.argument)};
    case SendKind::serverCommand:
        sendMessage(text, target);
        return {SubmitKind::serverCommand, _commands.runServerCommand(*server, text)};
    case SendKind::message:
        break;
    }
    sendMessage(text, target);
    return {SubmitKind::message, done()};
}

} // namespace ostrim
