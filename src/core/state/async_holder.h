#pragma once

#include <exception>
#include <utility>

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
        const BuildStamp build(*this);
        setLoading();
        try {
            T v = co_await std::move(task);
            if (build.current()) {
                setData(std::move(v));
            }
        } catch (...) {
            if (build.current()) {
                setError(std::current_exception());
            }
        }
    }

protected:
    // Whether the running build may still act: the holder is neither released nor rebuilt
    // and no command has published since the build began. A build checks it after every
    // co_await, before any side effect (storing, clearing, joining), not only before its result.
    class BuildGuard {
    public:
        bool current() const { return _build.current() && _self->_publishes == _published; }

    private:
        friend class AsyncHolder;
        BuildGuard(AsyncHolder* self, quint64 generation, quint64 published)
            : _build(*self, generation), _self(self), _published(published)
        {
        }
        BuildStamp _build;
        AsyncHolder* _self;
        quint64 _published;
    };
    // The guard of the build now running (taken when it began, wherever it is asked for).
    BuildGuard buildGuard() { return BuildGuard(this, _buildGeneration, _buildPublishes); }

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
        _buildGeneration = generation();
        _buildPublishes = _publishes;
        const BuildGuard guard = buildGuard();
        AsyncHolder* self = this;
        try {
            T v = co_await buildAsync();
            if (guard.current()) {
                self->setData(std::move(v));
            }
        } catch (...) {
            if (guard.current()) {
                self->setError(std::current_exception());
            }
        }
    }

    AsyncValue<T> _state;
    quint64 _publishes = 0;
    quint64 _buildGeneration = 0;
    quint64 _buildPublishes = 0;
};

} // namespace ostrim::state
