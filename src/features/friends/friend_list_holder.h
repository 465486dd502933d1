#pragma once

#include <memory>
#include <type_traits>

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/state/fetch_sequence.h"
#include "features/auth/signed_in_user.h"

namespace ostrim::detail {

// One of the signed-in user's social lists: loaded on first use, emptied and loaded again
// when the user changes, and otherwise changed only by a refresh, an invalidation or the
// list's own commands.
template <class T>
class FriendListHolder : public SignedInAsyncHolder<QList<T>> {
public:
    // Loading (the last list stays readable), then the fresh list or the failure as the
    // holder's state. Never throws. An answer that arrives after the user changed, after a
    // newer load or after a command changed the list is dropped.
    QCoro::Task<> refresh()
    {
        QPointer<FriendListHolder> self(this);
        const quint64 generation = this->generation();
        const quint64 ticket = _fetches.start();
        this->setLoading();
        try {
            QList<T> list = co_await fetch();
            if (self && self->generation() == generation && self->_fetches.claim(ticket)) {
                self->setData(std::move(list));
            }
        } catch (...) {
            if (self && self->generation() == generation && self->_fetches.claim(ticket)) {
                self->setError(std::current_exception());
            }
        }
    }

    // The last loaded list, also while a load runs or after one failed; empty before any.
    QList<T> lastList() const
    {
        const QList<T>* list = this->valueOrNull();
        return list ? *list : QList<T>{};
    }

protected:
    // The GET of the list; throws when the answer is not the list.
    virtual QCoro::Task<QList<T>> fetch() = 0;

    QCoro::Task<QList<T>> buildSignedIn() override
    {
        // A refresh of the previous build belongs to another user or an older list.
        _fetches.supersedeAll();
        co_return co_await fetch();
    }

    // Takes the entries that `matches` out of the last list and publishes the rest as data,
    // whatever the holder was doing: loads that started before are stale from now on.
    template <class Pred>
    void drop(Pred matches)
    {
        QList<T> next = lastList();
        next.removeIf(matches);
        _fetches.supersedeAll();
        this->setData(std::move(next));
    }

    // A command: sends `request` and, once it is answered, runs `then` (which may return a
    // task to wait for) unless the holder was rebuilt meanwhile (another user signed in).
    // A failed request reaches the caller and `then` does not run.
    template <class Then>
    QCoro::Task<> command(ApiRequest request, Then then)
    {
        QPointer<FriendListHolder> self(this);
        const quint64 generation = this->generation();
        const std::shared_ptr<ApiClient> api = this->read(apiClientProvider.ref()).value();
        co_await api->send(std::move(request));
        if (!self || self->isDisposed() || self->generation() != generation) {
            co_return;
        }
        if constexpr (std::is_void_v<std::invoke_result_t<Then>>) {
            then();
        } else {
            co_await then();
        }
    }

private:
    state::FetchSequence _fetches;
};

} // namespace ostrim::detail
