/*
 * Keeps the last reported status of each user heard from. A build empties the map and, for a
 * logged-in session, joins the topics; from then on each message passes through _onEvent, which
 * publishes a changed copy. One listener serves server and user topics alike, so the later report
 * wins.
 */
#include "features/servers/user_presence.h"

#include <optional>

#include "core/network/realtime_manager.h"
#include "core/network/topic_follow.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presence_event.h"
#include "features/servers/server_topics.h"

namespace ostrim {

void UserPresenceNotifier::build()
{
    set({});
    const std::optional<AuthState> session =
        watchSelect(authStateProvider.ref(), [](AuthNotifier& n) { return n.state().optional(); });
    if (!session || !session->isLoggedIn) {
        return;
    }
    const RealtimeManager::Listener onEvent = [this](const RealtimeMessage& m) { _onEvent(m); };
    followServerTopics(*this, onEvent);
    // A session can be logged in before its user is known; server topics are followed even then.
    if (session->currentUser) {
        followTopic(*this, QStringLiteral("user:") + session->currentUser->id, onEvent);
    }
}

void UserPresenceNotifier::_onEvent(const RealtimeMessage& message)
{
    const std::optional<PresenceEvent> event = PresenceEvent::read(message);
    if (!event || !event->userId) {
        return;
    }
    const std::optional<UserStatus> status = event->reportedStatus();
    if (!status) {
        return;
    }
    PresenceMap next = value();
    // Insert replaces an earlier entry, so a user has one status.
    next.insert(*event->userId, *status);
    set(std::move(next));
}

} // namespace ostrim
