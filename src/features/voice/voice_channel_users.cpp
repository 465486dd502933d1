/*
 * Keeps one channel's user list current by fetching it whole, first on build and then whenever the
 * topic reports a voice state change. Fetches share one sequence, so an answer overtaken by a
 * newer fetch or a rebuild is not published.
 */
#include "features/voice/voice_channel_users.h"

#include <QJsonArray>
#include <QPointer>

#include <stdexcept>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/topic_follow.h"
#include "features/auth/signed_in_user.h"
#include "features/voice/voice_endpoints.h"

namespace ostrim {

void VoiceChannelUsersNotifier::build()
{
    // Answers of an earlier build (another user's session) are stale.
    _fetches.supersedeAll();
    set({});
    // Signed out, the list stays empty and neither the topic nor the backend is asked.
    if (!watchSignedInUserId(*this)) {
        return;
    }
    followTopic(
        *this, QStringLiteral("channel:") + arg(), [this](const RealtimeMessage& m) { _onEvent(m); },
        [this] { _refresh(); });
    _refresh();
}

void VoiceChannelUsersNotifier::_onEvent(const RealtimeMessage& message)
{
    // The message only triggers a fetch; its contents are not merged into the list.
    if (message.event == QLatin1String("voice_state_update")) {
        _refresh();
    }
}

QCoro::Task<QList<QJsonObject>> VoiceChannelUsersNotifier::_fetch()
{
    // Everything needed from the holder is read before the wait, and nothing of it is used after.
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(voice_endpoints::channelUsers(arg()));
    co_return voice_endpoints::readChannelUsers(answer);
}

QCoro::Task<> VoiceChannelUsersNotifier::_refresh()
{
    // A failure or a malformed answer keeps the list shown.
    return state::publishLatest(*this, _fetches, _fetch(), [](VoiceChannelUsersNotifier& self, QList<QJsonObject> users) {
        self.set(std::move(users));
    });
}

} // namespace ostrim
