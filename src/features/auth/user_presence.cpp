#include "features/auth/user_presence.h"

#include <memory>
#include <vector>


#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presence_event.h"

namespace ostrim {

void UserPresenceNotifier::build()
{
    set({});
    const std::optional<AuthState> session =
        watchSelect(authStateProvider.ref(), [](AuthNotifier& n) { return n.state().optional(); });
    if (!session || !session->isLoggedIn) {
        return;
    }
    const std::shared_ptr<RealtimeManager> realtime = read(realtimeManagerProvider.ref()).value();
    struct Joined {
        QStringList topics;
        std::vector<RealtimeManager::Unsubscribe> unsubscribes;
    };
    auto joined = std::make_shared<Joined>();
    auto join = [this, realtime, joined](const QString& topic) {
        if (joined->topics.contains(topic)) {
            return;
        }
        realtime->joinTopic(topic);
        joined->topics << topic;
        joined->unsubscribes.push_back(realtime->subscribe(topic, [this](const RealtimeMessage& m) { _onEvent(m); }));
    };

    // Server topics ("server:" + id of every loaded server) are joined here with `join`,
    // from a listener on the servers holder with an immediate first call, once that holder
    // exists; servers that disappear stay joined until the next rebuild.

    if (session->currentUser) {
        join(QStringLiteral("user:") + session->currentUser->id);
    }
    onDispose([realtime, joined] {
        for (const auto& unsubscribe : joined->unsubscribes) {
            unsubscribe();
        }
        for (const QString& topic : joined->topics) {
            realtime->leaveTopic(topic);
        }
        joined->topics.clear();
        joined->unsubscribes.clear();
    });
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
    next.insert(*event->userId, *status);
    set(std::move(next));
}

} // namespace ostrim
