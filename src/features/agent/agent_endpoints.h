#pragma once

#include <optional>

#include <QString>

#include "core/network/api_failure.h"

// What the agent asks of the backend: starting a session in a channel and acting on one
// (approving, rejecting, commenting on a change). Read by the agent's commands only; views
// call them.
namespace ostrim::agent_endpoints {

ApiRequest startSession(const QString& channelId, const QString& prompt);
// `nonce` makes a repeated act the same act for the backend; an empty comment is not sent.
ApiRequest act(const QString& sessionId, const QString& action, const QString& nonce, const std::optional<QString>& changeId,
               const std::optional<QString>& comment);

} // namespace ostrim::agent_endpoints
