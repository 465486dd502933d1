#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "core/network/api_failure.h"

// What the messages feature asks of the backend: a channel's pages, sending and changing
// its messages, the read mark, the search, and what the composer's commands ask for. Read
// by this feature's notifiers only; views call their commands.
namespace ostrim::message_endpoints {

// A page of at most `limit` messages, newest first; with `before` those older than it.
ApiRequest page(const QString& channelId, int limit, const std::optional<QString>& before);
ApiRequest post(const QString& channelId, const QString& content, const QString& nonce,
                const std::optional<QString>& replyToId);
ApiRequest edit(const QString& messageId, const QString& content);
ApiRequest remove(const QString& messageId);
ApiRequest toggleReaction(const QString& messageId, const QString& emoji);
ApiRequest acknowledge(const QString& channelId, const QString& lastMessageId);
ApiRequest search(const QString& channelId, const QString& query);
ApiRequest askAi(const QString& channelId, const QString& prompt);
ApiRequest runServerCommand(const QString& serverId, const QString& channelId, const QString& command,
                            const QStringList& args);

} // namespace ostrim::message_endpoints
