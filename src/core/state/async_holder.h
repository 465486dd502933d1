#pragma once

#include <exception>
#include <utility>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/state/async_value.h"
#include "core/state/container.h"

namespace ostrim::state {

// A holder whose state is loading, error or data. Subclasses load in buildAsync(); the
// previous data stays readable while a rebuild loads and after it fails. A result that
// arrives after the holder was rebuilt or released is dropped.
template <class T>
class AsyncHolder : public Holder {
public:
    const AsyncValue<T>& state() const { return _state; }
    // Shortcut for the current data, or nullptr.
    const T* valueOrNull() const { return _state.valueOrNull(); }

    void setState(AsyncValue<T> v)
    {
        ++_publishes;
        _state = std::move(v);
        notifyChanged();
    }
    void setData(T v) { setState(AsyncValue<T>::data(std::move(v))); }
    void setLoading() { setState(_state.asLoading()); }
    void setError(std::exception_ptr e) { setState(_state.withError(std::move(e))); }

    // Loading, then the task's outcome as data or error. Commands use this to publish
    // the result of a request. Dropped when the holder is rebuilt or released meanwhile.
    QCoro::Task<> guard(QCoro::Task<T> task)
    {
        QPointer<AsyncHolder> self(this);
        const quint64 gen = generation();
        setLoading();
        try {
            T v = co_await std::move(task);
            if (self && self->generation() == gen) {
                self->setData(std::move(v));
            }
        } catch (...) {
            if (self && self->generation() == gen) {
                self->setError(std::current_exception());
            }
        }
    }

protected:
    virtual QCoro::Task<T> buildAsync() = 0;

    void build() override
    {
        _state = _state.asLoading();
        runBuild();
    }

private:
    // A command that publishes while the build is still loading (a sign-in during the
    // session restore) wins: the build's later result is dropped.
    QCoro::Task<> runBuild()
    {
        QPointer<AsyncHolder> self(this);
        const quint64 gen = generation();
        const quint64 published = _publishes;
        auto current = [&] { return self && self->generation() == gen && self->_publishes == published; };
        try {
            T v = co_await buildAsync();
            if (current()) {
                self->setData(std::move(v));
            }
        } catch (...) {
            if (current()) {
                self->setError(std::current_exception());
            }
        }
    }

    AsyncValue<T> _state;
    quint64 _publishes = 0;
};

} // namespace ostrim::state
