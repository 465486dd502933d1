#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/state/fetch_sequence.h"
#include "features/auth/signed_in_user.h"

namespace ostrim::detail {

// A holder of the signed-in user's data, loaded on first use, emptied and loaded again when
// the user changes, and otherwise changed only by a refresh, an invalidation or its own
// commands. Loads may overlap (two quick commands, a retry): only the newest one that
// finishes publishes, so an older answer arriving late never brings back what a newer one
// or a command removed.
template <class T>
class RefreshableHolder : public SignedInAsyncHolder<T> {
public:
    // Loading (the last value stays readable), then the fresh value or the failure as the
    // holder's state. Never throws; dropped when the holder was rebuilt meanwhile (another
    // user signed in), after a newer load or after a command published.
    QCoro::Task<> refresh()
    {
        this->setLoading();
        return state::publishLatest(
            *this, _fetches, fetch(), [](RefreshableHolder& self, T value) { self.setData(std::move(value)); },
            [](RefreshableHolder& self, const std::exception_ptr& failure) { self.setError(failure); });
    }

    // The last loaded value, also while a load runs or after one failed; empty before any.
    T lastValue() const
    {
        const T* value = this->valueOrNull();
        return value ? *value : T{};
    }

protected:
    // The GET of the value; throws when the answer cannot be read.
    virtual QCoro::Task<T> fetch() = 0;

    QCoro::Task<T> buildSignedIn() override
    {
        // A refresh of the previous build belongs to another user or an older value.
        _fetches.supersedeAll();
        co_return co_await fetch();
    }

    // Publishes `next` as data, whatever the holder was doing: loads that started before are
    // stale from now on.
    void publishNow(T next)
    {
        _fetches.supersedeAll();
        this->setData(std::move(next));
    }

    // Takes the entries that `matches` out of the last list and publishes the rest at once.
    template <class Pred>
    void drop(Pred matches)
    {
        T next = lastValue();
        next.removeIf(matches);
        publishNow(std::move(next));
    }

    // A command: sends `request` (given the REST client) and, once it is answered, runs
    // `then` (which may return a task to wait for) unless the holder was rebuilt or released
    // meanwhile. A failed request reaches the caller and `then` does not run. Gives the
    // request's result.
    template <class Request, class Then>
    auto command(Request request, Then then)
        -> QCoro::Task<typename std::invoke_result_t<Request, ApiClient&>::value_type>
    {
        using R = typename std::invoke_result_t<Request, ApiClient&>::value_type;
        const state::BuildStamp build(*this);
        const std::shared_ptr<ApiClient> api = this->read(apiClientProvider.ref()).value();
        if constexpr (std::is_void_v<R>) {
            co_await request(*api);
            co_await afterCommand(build, then);
        } else {
            R result = co_await request(*api);
            co_await afterCommand(build, then);
            co_return result;
        }
    }
    // A command whose answer is followed by a refresh.
    template <class Request>
    auto command(Request request)
    {
        return command(std::move(request), [this] { return refresh(); });
    }
    // Commands of one request, as above.
    template <class Then>
    QCoro::Task<ApiResponse> command(ApiRequest request, Then then)
    {
        return command([request = std::move(request)](ApiClient& api) { return api.send(request); }, std::move(then));
    }
    QCoro::Task<ApiResponse> command(ApiRequest request)
    {
        return command(std::move(request), [this] { return refresh(); });
    }

private:
    template <class Then>
    static QCoro::Task<> afterCommand(const state::BuildStamp& build, Then& then)
    {
        if (!build.current()) {
            co_return;
        }
        if constexpr (std::is_void_v<std::invoke_result_t<Then&>>) {
            then();
        } else {
            co_await then();
        }
    }

    state::FetchSequence _fetches;
};

} // namespace ostrim::detail
