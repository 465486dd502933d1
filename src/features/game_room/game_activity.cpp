#include "features/game_room/game_activity.h"

#include <memory>
#include <vector>

#include "core/network/realtime_providers.h"
#include "features/auth/signed_in_user.h"
#include "features/servers/servers_notifier.h"

namespace ostrim {

void GameActivityNotifier::build()
{
    set({});
    // Only a change of user starts afresh: a profile refresh of the same session must not
    // blank every "Playing" line.
    const std::optional<QString> userId = watchSignedInUserId(*this);
    if (!userId) {
        return;
    }
    const std::shared_ptr<RealtimeManager> realtime = read(realtimeManagerProvider.ref()).value();
    struct Joined {
        QStringList topics;
        std::vector<RealtimeManager::Unsubscribe> unsubscribes;
    };
    auto joined = std::make_shared<Joined>();
    QPointer<GameActivityNotifier> self(this);
    auto join = [self, realtime, joined](const QString& topic) {
        if (joined->topics.contains(topic)) {
            return;
        }
        realtime->joinTopic(topic);
        joined->topics << topic;
        joined->unsubscribes.push_back(realtime->subscribe(topic, [self](const RealtimeMessage& m) {
            if (self) {
                self->_onEvent(m);
            }
        }));
    };
    // Registered before anything is joined, so a failure below still undoes what was done.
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
    listen(serversProvider.ref(), [join](ServersNotifier& servers) {
        if (const QList<Server>* list = servers.valueOrNull()) {
            for (const Server& server : *list) {
                join(QStringLiteral("server:") + server.id);
            }
        }
    }, true);
    join(QStringLiteral("user:") + *userId);
}

void GameActivityNotifier::_onEvent(const RealtimeMessage& message)
{
    if (message.event != QLatin1String("game_activity")) {
        return;
    }
    const QJsonValue user = message.payload.value(QLatin1String("user_id"));
    if (!user.isString()) {
        return;
    }
    const QJsonValue game = message.payload.value(QLatin1String("game"));
    GameActivityMap next = value();
    if (game.isString() && !game.toString().isEmpty()) {
        next.insert(user.toString(), game.toString());
    } else if (!next.remove(user.toString())) {
        return;
    }
    set(std::move(next));
}

} // namespace ostrim
