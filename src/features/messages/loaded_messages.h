#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QSet>
#include <QString>

#include "core/state/async_value.h"
#include "features/messages/message_list_ops.h"
#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim {

// The loaded messages of one channel, newest first, as the channel's list publishes them:
// each change advances the revision (one for each message added at the newest end, so that
// a view learns what it missed), messages new on top heard in one run of frames go on in one
// change, and the first pages on their way learn what reached the list meanwhile.
class LoadedMessages {
public:
    // Called after every published change.
    explicit LoadedMessages(std::function<void()> changed);

    const state::AsyncValue<MessageList>& state() const { return _state; }
    quint64 revision() const { return _revision; }
    std::optional<qsizetype> addedOnTopSince(quint64 revision) const;

    // The current list, or an empty one while there is none; arrivals waiting are put on it first.
    MessageList current();
    // `addedOnTop`: how many messages the change added at the newest end and nothing else.
    void publish(MessageList list, qsizetype addedOnTop = 0);
    // A new build's state, told by the build itself: what one build showed never shows under
    // the next. The arrivals and pages on their way are forgotten.
    void restart(state::AsyncValue<MessageList> value);
    // The first page failed: the list shows the failure (over what it holds).
    void fail(std::exception_ptr failure);

    // Whether `incoming` is new to the list (neither its nonce nor its id listed), found
    // without walking the list when no nonce is given.
    bool isNewOnTop(const Message& incoming);
    // A message new on top heard in the frames the connection is handing over now.
    void arrive(const Message& incoming);
    // Puts the messages new on top gathered from the connection's latest frames on the list,
    // in one change.
    void applyArrivals();
    void dropArrivals() { _arrivals.clear(); }

    // A first page leaves: what reaches the list until it answers is noted in its journal.
    std::shared_ptr<FlightJournal> startFlight();
    void endFlight(const std::shared_ptr<FlightJournal>& flight) { std::erase(_flights, flight); }
    void note(QSet<QString> FlightJournal::*set, const QString& id);

private:
    void advance(qsizetype addedOnTop);

    std::function<void()> _changed;
    state::AsyncValue<MessageList> _state;
    quint64 _revision = 0;
    // From this revision on, each one added one message at the newest end.
    quint64 _onTopFrom = 0;
    // Messages new on top heard in the frames the connection is handing over now, newest
    // first; they go on the list together once those frames are through.
    MessageList _arrivals;
    // The ids of the list as of revision _listedIdsAt, kept up by the additions on top.
    QSet<QString> _listedIds;
    quint64 _listedIdsAt = 0;
    std::vector<std::shared_ptr<FlightJournal>> _flights;
};

} // namespace ostrim
