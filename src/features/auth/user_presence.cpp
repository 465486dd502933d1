/*
 * Keeps a map from user id to last reported status, fed by realtime messages. Each build starts
 * from an empty map, joins a topic for every server in the list and one for the signed-in user,
 * and subscribes to each. The server list is listened to, so topics are joined and left as it
 * changes without a rebuild, while a session change rebuilds everything.
 */
#include "features/auth/user_presence.h"

#include <memory>
#include <vector>

#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presence_event.h"
#include "features/servers/servers_notifier.h"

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
    // Shared by the list listener and the disposal callback, both of which run after `build` has
    // returned.
    auto joined = std::make_shared<Joined>();
    auto join = [this, realtime, joined](const QString& topic) {
        // Each list change asks for all wanted topics again; without this check a kept server
        // would be subscribed twice.
        if (joined->topics.contains(topic)) {
            return;
        }
        realtime->joinTopic(topic);
        joined->topics << topic;
        joined->unsubscribes.push_back(realtime->subscribe(topic, [this](const RealtimeMessage& m) { _onEvent(m); }));
    };

    // Every server of the list, as the list changes: a server that leaves it (left,
    // deleted, kicked) is no longer followed.
    auto leave = [realtime, joined](const QString& topic) {
        const qsizetype at = joined->topics.indexOf(topic);
        if (at < 0) {
            return;
        }
        // The two lists run in parallel: the topic at index 2 has its unsubscribe at index 2. Both
        // entries go together, or later removals would end the wrong subscription.
        joined->unsubscribes.at(at)();
        joined->unsubscribes.erase(joined->unsubscribes.begin() + at);
        joined->topics.removeAt(at);
        realtime->leaveTopic(topic);
    };
    listen(serversProvider.ref(), [join, leave, joined](ServersNotifier& servers) {
        const QList<Server>* list = servers.valueOrNull();
        // Without a value the topics joined so far stay as they are.
        if (!list) {
            return;
        }
        QStringList wanted;
        for (const Server& server : *list) {
            wanted << QStringLiteral("server:") + server.id;
        }
        // Walks a copy, because `leave` removes from the list. Joined a and b, wanted b and c: a
        // is left here, b is skipped and c is joined below. The user's own topic lacks the prefix
        // and is never left here.
        for (const QString& topic : QStringList(joined->topics)) {
            if (topic.startsWith(QLatin1String("server:")) && !wanted.contains(topic)) {
                leave(topic);
            }
        }
        for (const QString& topic : wanted) {
            join(topic);
        }
    }, true);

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
    // Changes a copy and sets it as a whole; other users' entries carry over, and a repeated
    // report replaces the earlier one.
    PresenceMap next = value();
    next.insert(*event->userId, *status);
    set(std::move(next));
}

} // namespace ostrim
