#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

namespace ostrim {

// The requests on a channel's messages whose results come back by realtime, not in their
// answers: edits, deletions and reactions, typing, and what a message starting with a command
// asks of the AI, the agent or the channel's server. Failures reach the caller.
class MessageCommands {
public:
    explicit MessageCommands(state::Holder& holder) : _holder(holder) { }

    QCoro::Task<> edit(QString content, QString messageId);
    QCoro::Task<> remove(QString messageId);
    QCoro::Task<> toggleReaction(QString emoji, QString messageId);
    void sendTyping();
    QCoro::Task<> askAi(QString prompt);
    QCoro::Task<> startAgent(QString prompt);
    QCoro::Task<> runServerCommand(QString serverId, QString text);

private:
    state::Holder& _holder;
};

} // namespace ostrim
