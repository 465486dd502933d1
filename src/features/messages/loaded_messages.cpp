#include "features/messages/loaded_messages.h"

#include <algorithm>
#include <utility>

namespace ostrim {

LoadedMessages::LoadedMessages(std::function<void()> changed) : _changed(std::move(changed)) { }

MessageList LoadedMessages::current()
{
    applyArrivals();
    const MessageList* list = _state.valueOrNull();
    return list ? *list : MessageList{};
}

void LoadedMessages::publish(MessageList list, qsizetype addedOnTop)
{
    // A failed first load stays failed (the screen offers its retry) while the list changes under it.
    const std::exception_ptr failure = _state.errorPtr();
    _state = state::AsyncValue<MessageList>::data(std::move(list));
    if (failure) {
        _state = _state.withError(failure);
    }
    advance(addedOnTop);
    _changed();
}

void LoadedMessages::restart(state::AsyncValue<MessageList> value)
{
    _flights.clear();
    _arrivals.clear();
    _state = std::move(value);
    advance(0);
}

void LoadedMessages::fail(std::exception_ptr failure)
{
    _state = _state.withError(failure);
    advance(0);
    _changed();
}

void LoadedMessages::advance(qsizetype addedOnTop)
{
    // One revision for each message added on top: a view that missed some still counts them.
    _revision += quint64(std::max<qsizetype>(addedOnTop, 1));
    if (addedOnTop == 0) {
        _onTopFrom = _revision;
    }
}

std::optional<qsizetype> LoadedMessages::addedOnTopSince(quint64 revision) const
{
    if (revision < _onTopFrom || revision > _revision) {
        return std::nullopt;
    }
    return qsizetype(_revision - revision);
}

bool LoadedMessages::isNewOnTop(const Message& incoming)
{
    if (incoming.nonce && hasNonce(_arrivals, *incoming.nonce)) {
        applyArrivals();
    }
    const MessageList* list = _state.valueOrNull();
    if (!list || (incoming.nonce && hasNonce(*list, *incoming.nonce))) {
        return false;
    }
    if (_listedIdsAt != _revision) {
        _listedIds.clear();
        _listedIds.reserve(list->size());
        for (const Message& m : *list) {
            _listedIds.insert(m.id);
        }
        _listedIdsAt = _revision;
    }
    return !_listedIds.contains(incoming.id);
}

void LoadedMessages::arrive(const Message& incoming)
{
    // What withIncoming does with a message new to the list, without walking the list;
    // a burst of them makes one change of the list per run of frames, not one each.
    _arrivals.prepend(incoming);
    _listedIds.insert(incoming.id);
}

void LoadedMessages::applyArrivals()
{
    if (_arrivals.isEmpty()) {
        return;
    }
    const MessageList* listed = _state.valueOrNull();
    MessageList arrivals = std::exchange(_arrivals, {});
    if (!listed) {
        return; // the list they were new to is gone (a rebuild)
    }
    // Let go of by the state first: the list is then copied for the new entries only when
    // someone else still holds it.
    MessageList list = *listed;
    const std::exception_ptr failure = _state.errorPtr();
    _state = failure ? state::AsyncValue<MessageList>::error(failure) : state::AsyncValue<MessageList>::loading();
    list.prepend(arrivals);
    const bool idsKept = _listedIdsAt == _revision;
    publish(std::move(list), arrivals.size());
    if (idsKept) {
        _listedIdsAt = _revision;
    }
}

std::shared_ptr<FlightJournal> LoadedMessages::startFlight()
{
    auto flight = std::make_shared<FlightJournal>();
    _flights.push_back(flight);
    return flight;
}

void LoadedMessages::note(QSet<QString> FlightJournal::*set, const QString& id)
{
    for (const std::shared_ptr<FlightJournal>& flight : _flights) {
        ((*flight).*set).insert(id);
    }
}

} // namespace ostrim
