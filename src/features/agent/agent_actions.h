#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"

namespace ostrim {

// The requester's side of an agent session: starting one, and sending each decision with
// an idempotency nonce, so that a decision sent twice for the same payload counts once.
// Failures reach the caller as the REST client's exceptions.
class AgentActions {
public:
    explicit AgentActions(state::Container& container) : _container(&container) {}

    // POST "/agent/sessions" {"channel_id", "prompt"}: the composer's "/dev " command,
    // after it posted its message.
    QCoro::Task<> start(QString channelId, QString prompt);
    // POST "/agent/sessions/<session>/actions" {"action", "change_id" when given,
    // "comment" when not empty, "nonce"}.
    QCoro::Task<> act(QString sessionId, QString action, std::optional<QString> comment, QString nonceKey,
                      std::optional<QString> changeId = std::nullopt);

private:
    QPointer<state::Container> _container;
};

inline const state::StateProvider<std::shared_ptr<AgentActions>> agentActionsProvider{
    [](state::StateHolder<std::shared_ptr<AgentActions>>& self) { return std::make_shared<AgentActions>(self.container()); }};

// session:action:change:key, and the comment's hash as a fifth part for a non-empty comment.
QString agentActionNonce(const QString& sessionId, const QString& action, const std::optional<QString>& changeId,
                         const QString& nonceKey, const std::optional<QString>& comment);

// A 30-bit hash over the comment's UTF-16 code units (one-at-a-time mixing, 32-bit
// wrap-around); 0 becomes 1. The same on every run and build, unlike qHash.
quint32 agentCommentHash(const QString& comment);

} // namespace ostrim
