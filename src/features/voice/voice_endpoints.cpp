/*
 * Builds the requests voice sends to the backend and reads two of its answers. Nothing is sent
 * here: the functions return plain request values for the caller to pass to the API client. State
 * changes share one PATCH path and differ only in the keys they carry.
 */
#include "features/voice/voice_endpoints.h"

#include <stdexcept>

#include "core/network/answer_list.h"
#include "core/network/api_path.h"

namespace ostrim::voice_endpoints {

namespace {

const QString statePath = QStringLiteral("/voice/state");

QJsonObject channelBody(const QString& channelId) { return {{QStringLiteral("channel_id"), channelId}}; }

// The body holds just the keys the caller names: setMuted(true) sends {"muted": true} and says
// nothing of deafened or streaming.
ApiRequest patchState(QJsonObject body) { return {"PATCH", statePath, {}, {}, std::move(body)}; }

} // namespace

ApiRequest roomGrant(const QString& channelId) { return {"POST", QStringLiteral("/voice/token"), {}, {}, channelBody(channelId)}; }

ApiRequest join(const QString& channelId) { return {"POST", QStringLiteral("/voice/join"), {}, {}, channelBody(channelId)}; }

ApiRequest leave() { return {"POST", QStringLiteral("/voice/leave"), {}, {}, std::nullopt}; }

ApiRequest setMuted(bool muted) { return patchState({{QStringLiteral("muted"), muted}}); }

ApiRequest setDeafened(bool deafened, bool muted)
{
    return patchState({{QStringLiteral("deafened"), deafened}, {QStringLiteral("muted"), muted}});
}

ApiRequest setStreaming(bool streaming) { return patchState({{QStringLiteral("streaming"), streaming}}); }

ApiRequest setState(bool muted, bool deafened, bool streaming)
{
    return patchState({{QStringLiteral("muted"), muted}, {QStringLiteral("deafened"), deafened},
                       {QStringLiteral("streaming"), streaming}});
}

ApiRequest channelUsers(const QString& channelId)
{
    // Here the id is part of the path rather than a JSON body, so it goes through pathSegment
    // first.
    return {"GET", QStringLiteral("/voice/channel/") + pathSegment(channelId) + QStringLiteral("/users"), {}, {}, std::nullopt};
}

RoomGrant readRoomGrant(const ApiResponse& answer)
{
    const QJsonObject object = answer.object();
    // A missing key and a value that is not a string both read as an empty string, so a numeric
    // token gives "" without an error.
    return {object.value(QStringLiteral("token")).toString(), object.value(QStringLiteral("url")).toString()};
}

QList<QJsonObject> readChannelUsers(const ApiResponse& answer)
{
    return answerList<QJsonObject>(answer, "users", [](const QJsonValue& user) {
        // Without this check toObject() would turn a bad entry into an empty object, and the list
        // would show a user without an id.
        if (!user.isObject()) {
            throw std::runtime_error("a voice channel user is not an object");
        }
        return user.toObject();
    });
}

} // namespace ostrim::voice_endpoints
