#pragma once

#include <memory>
#include <type_traits>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/state/fetch_sequence.h"
#include "features/auth/signed_in_user.h"

namespace ostrim::detail {

// A holder of the signed-in user's data that its views and commands load again on demand.
// Loads may overlap (two quick commands, a retry): only the newest one that finishes
// publishes, so an older answer arriving late never brings back what a newer one removed.
template <class T>
class RefreshingHolder : public SignedInAsyncHolder<T> {
public:
    // Loading (the last value stays readable), then the fresh value or the failure.
    // Never throws; dropped when the holder was rebuilt meanwhile (another user signed in).
    QCoro::Task<> refresh()
    {
        QPointer<RefreshingHolder> self(this);
        const quint64 generation = this->generation();
        const quint64 ticket = _fetches.start();
        this->setLoading();
        try {
            T value = co_await fetch();
            if (self && self->generation() == generation && self->_fetches.claim(ticket)) {
                self->setData(std::move(value));
            }
        } catch (...) {
            if (self && self->generation() == generation && self->_fetches.claim(ticket)) {
                self->setError(std::current_exception());
            }
        }
    }

protected:
    // The GET of the value; throws when the answer cannot be read.
    virtual QCoro::Task<T> fetch() = 0;

    QCoro::Task<T> buildSignedIn() override
    {
        // A refresh of the previous build belongs to another user.
        _fetches.supersedeAll();
        co_return co_await fetch();
    }

    // A command: sends `request` (given the REST client) and, once it is answered, awaits
    // `refresh` unless the holder was rebuilt meanwhile. A failed request reaches the caller
    // and nothing is refreshed. Gives the request's result.
    template <class Request>
    auto command(Request request) -> QCoro::Task<typename std::invoke_result_t<Request, ApiClient&>::value_type>
    {
        using R = typename std::invoke_result_t<Request, ApiClient&>::value_type;
        QPointer<RefreshingHolder> self(this);
        const quint64 generation = this->generation();
        const std::shared_ptr<ApiClient> api = this->read(apiClientProvider.ref()).value();
        if constexpr (std::is_void_v<R>) {
            co_await request(*api);
            if (self && self->generation() == generation) {
                co_await self->refresh();
            }
        } else {
            R result = co_await request(*api);
            if (self && self->generation() == generation) {
                co_await self->refresh();
            }
            co_return result;
        }
    }

    // A command of one request, as above.
    QCoro::Task<ApiResponse> command(ApiRequest request)
    {
        return command([request = std::move(request)](ApiClient& api) { return api.send(request); });
    }

private:
    state::FetchSequence _fetches;
};

} // namespace ostrim::detail
