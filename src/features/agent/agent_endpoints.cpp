/*
 * Turns a new session or a decision on an existing one into a POST request value with a JSON body;
 * nothing is sent here.
 */
#include "features/agent/agent_endpoints.h"

#include <QJsonObject>

#include "core/network/api_path.h"

namespace ostrim::agent_endpoints {

ApiRequest startSession(const QString& channelId, const QString& prompt)
{
    const QJsonObject body{{QStringLiteral("channel_id"), channelId}, {QStringLiteral("prompt"), prompt}};
    return {"POST", QStringLiteral("/agent/sessions"), {}, {}, body};
}

ApiRequest act(const QString& sessionId, const QString& action, const QString& nonce, const std::optional<QString>& changeId,
               const std::optional<QString>& comment)
{
    QJsonObject body{{QStringLiteral("action"), action}, {QStringLiteral("nonce"), nonce}};
    // Without a change id the key is left out of the body, rather than sent as null or as an empty
    // text.
    if (changeId) {
        body.insert(QStringLiteral("change_id"), *changeId);
    }
    if (comment && !comment->isEmpty()) {
        body.insert(QStringLiteral("comment"), *comment);
    }
    return {"POST", QStringLiteral("/agent/sessions/") + pathSegment(sessionId) + QStringLiteral("/actions"), {}, {}, body};
}

} // namespace ostrim::agent_endpoints
