/*
 * Turns each command on a channel's messages into one request and awaits it, so that a failure
 * comes out of the caller's co_await. The API client is read from the holder on each call, the
 * paths and bodies come from message_endpoints, and the channel id is the holder's argument.
 * Commands that name a message pass its id through one guard before anything is sent. Typing goes
 * out as a push on the realtime connection instead and leaves nothing to await. None of this
 * touches the loaded list.
 */
#include "features/messages/message_commands.h"

#include <stdexcept>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "features/agent/agent_actions.h"
#include "features/messages/composer_commands.h"
#include "features/messages/message_endpoints.h"
#include "features/messages/message_list_ops.h"

namespace ostrim {

namespace {

// Only the backend's ids are sent to it: an entry that is still this client's own has none.
void requireConfirmedId(const QString& messageId)
{
    // With an empty nonce optimisticId gives its prefix alone, so this test follows the prefix
    // wherever it is defined.
    if (messageId.startsWith(optimisticId({}))) {
        throw std::invalid_argument("the message has not reached the server yet");
    }
}

} // namespace

QCoro::Task<> MessageCommands::edit(QString content, QString messageId)
{
    // Thrown inside the coroutine, the refusal reaches the caller at its co_await, just as a
    // failed request does.
    requireConfirmedId(messageId);
    co_await _holder.read(apiClientProvider.ref()).value()->send(message_endpoints::edit(messageId, content));
}

QCoro::Task<> MessageCommands::remove(QString messageId)
{
    requireConfirmedId(messageId);
    co_await _holder.read(apiClientProvider.ref()).value()->send(message_endpoints::remove(messageId));
}

QCoro::Task<> MessageCommands::toggleReaction(QString emoji, QString messageId)
{
    requireConfirmedId(messageId);
    co_await _holder.read(apiClientProvider.ref()).value()->send(message_endpoints::toggleReaction(messageId, emoji));
}

void MessageCommands::sendTyping()
{
    _holder.read(realtimeManagerProvider.ref())
        .value()
        ->push(QStringLiteral("channel:") + _holder.arg(), QStringLiteral("typing"), {});
}

QCoro::Task<> MessageCommands::askAi(QString prompt)
{
    // The answer comes as a message of the channel; this request only asks.
    co_await _holder.read(apiClientProvider.ref()).value()->send(message_endpoints::askAi(_holder.arg(), prompt));
}

QCoro::Task<> MessageCommands::startAgent(QString prompt)
{
    const auto agent = _holder.read(agentActionsProvider.ref()).value();
    co_await agent->start(_holder.arg(), prompt);
}

QCoro::Task<> MessageCommands::runServerCommand(QString serverId, QString text)
{
    // The command's name and its arguments travel as separate fields, so the text is split before
    // the request is built.
    const ServerCommand command = splitServerCommand(text);
    co_await _holder.read(apiClientProvider.ref())
        .value()
        ->send(message_endpoints::runServerCommand(serverId, _holder.arg(), command.command, command.args));
}

} // namespace ostrim
