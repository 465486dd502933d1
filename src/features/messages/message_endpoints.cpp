/*
 * Builds the requests of the messages feature as plain values; sending them is left to the caller.
 * Each function fills in the method, the path, the query and the JSON body, with std::nullopt
 * where there is no body. The two path helpers put every channel and message id that belongs in a
 * path through pathSegment.
 */
#include "features/messages/message_endpoints.h"

#include <QJsonArray>
#include <QJsonObject>

#include "core/network/api_path.h"

namespace ostrim::message_endpoints {

namespace {

// Only the id goes through pathSegment. The tail is appended as it stands, so it must bring its
// own leading slash.
QString channelPath(const QString& channelId, QLatin1String tail)
{
    return QStringLiteral("/channels/") + pathSegment(channelId) + tail;
}

// Without a tail the path names the message itself, as edit and remove need it: "/messages/42",
// against "/messages/42/reactions".
QString messagePath(const QString& messageId, QLatin1String tail = {})
{
    return QStringLiteral("/messages/") + pathSegment(messageId) + tail;
}

} // namespace

ApiRequest page(const QString& channelId, int limit, const std::optional<QString>& before)
{
    QVariantMap query{{QStringLiteral("limit"), limit}};
    // For the first page the key is left out altogether, not sent empty.
    if (before) {
        query.insert(QStringLiteral("before"), *before);
    }
    return {"GET", channelPath(channelId, QLatin1String("/messages")), query, {}, std::nullopt};
}

ApiRequest post(const QString& channelId, const QString& content, const QString& nonce,
                const std::optional<QString>& replyToId)
{
    // The nonce goes along with every send: the list finds the entry to replace by it when the
    // backend's copy comes back.
    QJsonObject body{{QStringLiteral("content"), content}, {QStringLiteral("nonce"), nonce}};
    if (replyToId) {
        body.insert(QStringLiteral("reply_to_id"), *replyToId);
    }
    return {"POST", channelPath(channelId, QLatin1String("/messages")), {}, {}, body};
}

ApiRequest edit(const QString& messageId, const QString& content)
{
    return {"PATCH", messagePath(messageId), {}, {}, QJsonObject{{QStringLiteral("content"), content}}};
}

ApiRequest remove(const QString& messageId) { return {"DELETE", messagePath(messageId), {}, {}, std::nullopt}; }

ApiRequest toggleReaction(const QString& messageId, const QString& emoji)
{
    return {"POST", messagePath(messageId, QLatin1String("/reactions")), {}, {}, QJsonObject{{QStringLiteral("emoji"), emoji}}};
}

ApiRequest acknowledge(const QString& channelId, const QString& lastMessageId)
{
    return {"POST", channelPath(channelId, QLatin1String("/ack")), {}, {},
            QJsonObject{{QStringLiteral("last_message_id"), lastMessageId}}};
}

ApiRequest search(const QString& channelId, const QString& query)
{
    return {"GET", channelPath(channelId, QLatin1String("/messages/search")), {{QStringLiteral("q"), query}}, {}, std::nullopt};
}

ApiRequest askAi(const QString& channelId, const QString& prompt)
{
    // The channel is named in the body here, since the path belongs to no channel.
    const QJsonObject body{{QStringLiteral("prompt"), prompt}, {QStringLiteral("channel_id"), channelId}};
    return {"POST", QStringLiteral("/ai/ask"), {}, {}, body};
}

ApiRequest runServerCommand(const QString& serverId, const QString& channelId, const QString& command,
                            const QStringList& args)
{
    // Without arguments "args" is still sent, as an empty array.
    const QJsonObject body{{QStringLiteral("command"), command},
                           {QStringLiteral("args"), QJsonArray::fromStringList(args)},
                           {QStringLiteral("channel_id"), channelId}};
    return {"POST", QStringLiteral("/servers/") + pathSegment(serverId) + QStringLiteral("/commands"), {}, {}, body};
}

} // namespace ostrim::message_endpoints
