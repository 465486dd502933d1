#pragma once

#include <deque>
#include <memory>

#include <QObject>

#include <qcoro/qcorotask.h>

namespace ostrim::detail {

// Lets asynchronous commands run one at a time, in the order they asked. A command holds
// its Turn until it has finished; the next one starts on a later event-loop turn.
class CommandTurns {
public:
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& o) noexcept : _owner(std::move(o._owner)) {}
        Turn& operator=(Turn&& o) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { release(); }
        void release();

    private:
        friend class CommandTurns;
        struct State;
        explicit Turn(std::weak_ptr<State> owner) : _owner(std::move(owner)) {}
        std::weak_ptr<State> _owner;
    };

    CommandTurns();
    // Waiters still queued are woken (and find their owner gone) when this goes.
    ~CommandTurns();
    CommandTurns(const CommandTurns&) = delete;
    CommandTurns& operator=(const CommandTurns&) = delete;

    QCoro::Task<Turn> next();
    bool isBusy() const;

private:
    std::shared_ptr<Turn::State> _state;
};

// One queued command's wake-up call.
class TurnWaiter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void go();
};

} // namespace ostrim::detail
