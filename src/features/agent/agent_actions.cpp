/*
 * Turns starting an agent session and deciding in one into a single REST request each. The nonce
 * is computed only from the decision's own parts, so repeating a decision with the same key and
 * comment produces the same nonce again.
 */
#include "features/agent/agent_actions.h"

#include <QStringList>

#include "core/network/api_access.h"
#include "core/network/api_client.h"
#include "features/agent/agent_endpoints.h"

namespace ostrim {

quint32 agentCommentHash(const QString& comment)
{
    quint32 h = 0;
    for (const QChar unit : comment) {
        h += unit.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // Keeps the low 30 bits. An empty comment leaves h at 0 through every step and so returns 1.
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

QString agentActionNonce(const QString& sessionId, const QString& action, const std::optional<QString>& changeId,
                         const QString& nonceKey, const std::optional<QString>& comment)
{
    // A missing change id still takes its place as an empty part, as in "s1:approve::k1", so the
    // key stays fourth.
    QStringList parts{sessionId, action, changeId.value_or(QString()), nonceKey};
    if (comment && !comment->isEmpty()) {
        parts << QString::number(agentCommentHash(*comment));
    }
    return parts.join(QLatin1Char(':'));
}

QCoro::Task<> AgentActions::start(QString channelId, QString prompt)
{
    co_await apiClientOf(_container)->send(agent_endpoints::startSession(channelId, prompt));
}

QCoro::Task<> AgentActions::act(QString sessionId, QString action, std::optional<QString> comment, QString nonceKey,
                                std::optional<QString> changeId)
{
    const QString nonce = agentActionNonce(sessionId, action, changeId, nonceKey, comment);
    co_await apiClientOf(_container)->send(agent_endpoints::act(sessionId, action, nonce, changeId, comment));
}

} // namespace ostrim
