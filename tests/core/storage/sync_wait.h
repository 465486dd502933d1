#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

// Runs a task to its end in a nested event loop (tests only) and hands back its result or
// rethrows its failure. Unlike QCoro::waitFor, a failing task does not hang the loop.
namespace ostrim::testing {

namespace detail {

template <class T>
struct WaitState {
    QEventLoop loop;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<> drive(std::shared_ptr<WaitState<T>> state, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            state->result = co_await std::move(task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

} // namespace detail

template <class T>
T syncWait(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto state = std::make_shared<detail::WaitState<T>>();
    detail::drive<T>(state, std::move(task));
    if (!state->done) {
        QTimer::singleShot(timeoutMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->done) {
        throw std::runtime_error("task did not finish in time");
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*state->result);
    }
}

} // namespace ostrim::testing
