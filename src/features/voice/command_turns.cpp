/*
 * Passes one turn from command to command through a state that CommandTurns owns and each Turn
 * only refers to weakly. next() gives the turn at once or queues a waiter; releasing a Turn wakes
 * the oldest waiter.
 */
#include "features/voice/command_turns.h"

#include <qcoro/qcorosignal.h>

namespace ostrim::detail {

struct CommandTurns::Turn::State {
    bool busy = false;
    std::deque<std::shared_ptr<TurnWaiter>> waiting;

    void handOn()
    {
        if (waiting.empty()) {
            busy = false;
            return;
        }
        // Woken from the event loop, never inside the finishing command's own frames.
        std::shared_ptr<TurnWaiter> next = waiting.front();
        // busy stays true during the hand-over, so a command that asks before the waiter resumes
        // queues behind it.
        waiting.pop_front();
        QMetaObject::invokeMethod(next.get(), [next] { Q_EMIT next->go(); }, Qt::QueuedConnection);
    }
};

CommandTurns::Turn& CommandTurns::Turn::operator=(Turn&& o) noexcept
{
    if (this != &o) {
        release();
        _owner = std::move(o._owner);
    }
    return *this;
}

void CommandTurns::Turn::release()
{
    if (auto state = _owner.lock()) {
        // Emptied first, so a second release() does nothing.
        _owner.reset();
        state->handOn();
    }
}

CommandTurns::CommandTurns() : _state(std::make_shared<Turn::State>()) {}

CommandTurns::~CommandTurns()
{
    auto waiting = std::move(_state->waiting);
    // Dropped before the wake-ups, so the woken commands get turns whose owner has expired.
    _state.reset();
    for (const auto& w : waiting) {
        QMetaObject::invokeMethod(w.get(), [w] { Q_EMIT w->go(); }, Qt::QueuedConnection);
    }
}

bool CommandTurns::isBusy() const { return _state->busy; }

QCoro::Task<CommandTurns::Turn> CommandTurns::next()
{
    std::weak_ptr<Turn::State> owner = _state;
    if (!_state->busy) {
        _state->busy = true;
        co_return Turn(owner);
    }
    auto waiter = std::make_shared<TurnWaiter>();
    _state->waiting.push_back(waiter);
    co_await qCoro(waiter.get(), &TurnWaiter::go);
    // Gone meanwhile: an empty turn, and the caller finds its owner gone too.
    co_return Turn(owner);
}

} // namespace ostrim::detail
