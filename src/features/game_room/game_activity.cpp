/*
 * Keeps a live map of who plays what by folding realtime events into the held value. build()
 * empties the map and hands one listener to the server topics and to the user's own topic. Each
 * event then reaches _onEvent, which copies the map, changes one entry and sets the copy.
 */
#include "features/game_room/game_activity.h"

#include <optional>

#include <QJsonValue>
#include <QPointer>

#include "core/network/topic_follow.h"
#include "features/auth/signed_in_user.h"
#include "features/servers/server_topics.h"

namespace ostrim {

void GameActivityNotifier::build()
{
    set({});
    // Only a change of user starts afresh: a profile refresh of the same session must not
    // blank every "Playing" line.
    const std::optional<QString> userId = watchSignedInUserId(*this);
    // Signed out, the map stays empty and no topic is followed.
    if (!userId) {
        return;
    }
    // QPointer reads null once the notifier is destroyed, so a late event is dropped instead of
    // reaching a dead object.
    QPointer<GameActivityNotifier> self(this);
    const RealtimeManager::Listener onEvent = [self](const RealtimeMessage& m) {
        if (self) {
            self->_onEvent(m);
        }
    };
    followServerTopics(*this, onEvent);
    followTopic(*this, QStringLiteral("user:") + *userId, onEvent);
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
    // A missing, non-text or empty game ends the entry. If the user had none, remove() returns 0
    // and the value is not set again.
    if (game.isString() && !game.toString().isEmpty()) {
        next.insert(user.toString(), game.toString());
    } else if (!next.remove(user.toString())) {
        return;
    }
    set(std::move(next));
}

} // namespace ostrim
