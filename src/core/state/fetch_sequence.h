#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

namespace ostrim::state {

// Orders the fetches of one holder that may overlap (a burst of events, a reconnect during
// a load): a fetch may publish only when no fetch started after it has published, so an
// older answer that arrives late never puts stale data back.
class FetchSequence {
public:
    // The ticket of a fetch that starts now.
    quint64 start() { return ++_started; }
    // True, and recorded, when the fetch with this ticket may publish its result.
    bool claim(quint64 ticket)
    {
        if (ticket <= _published) {
            return false;
        }
        _published = ticket;
        return true;
    }
    // No fetch has started after the one with this ticket.
    bool isLatest(quint64 ticket) const { return ticket == _started; }
    // Every fetch started so far is stale from now on (the holder was rebuilt).
    void supersedeAll() { _published = _started; }

private:
    quint64 _started = 0;
    quint64 _published = 0;
};

// Runs one fetch of `holder` and hands its result to `publish` when the holder is still in
// the build that started it and no later fetch has published. Given `fail`, a failure goes
// to it under the same rule; without, it is swallowed (the holder keeps what it shows, and
// an older fetch still under way may publish).
template <class H, class T, class Publish, class Fail = std::nullptr_t>
QCoro::Task<> publishLatest(H& holder, FetchSequence& sequence, QCoro::Task<T> fetch, Publish publish,
                            Fail fail = nullptr)
{
    const BuildStamp build(holder);
    const quint64 ticket = sequence.start();
    std::exception_ptr failure;
    try {
        T value = co_await std::move(fetch);
        // `sequence` lives in the holder: looked at only once the holder is known alive.
        if (build.current() && sequence.claim(ticket)) {
            publish(holder, std::move(value));
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if constexpr (!std::is_null_pointer_v<Fail>) {
        if (build.current() && sequence.claim(ticket)) {
            fail(holder, failure);
        }
    }
}

} // namespace ostrim::state
