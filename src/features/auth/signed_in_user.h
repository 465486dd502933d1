#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/state/async_holder.h"
#include "core/state/container.h"
#include "core/state/state_holder.h"

namespace ostrim {

struct User;

// The signed-in user's id, watched by `holder` so that it rebuilds when the id changes
// (and only then): none while the session has no value or no current user.
std::optional<QString> watchSignedInUserId(state::Holder& holder);
// The same, read once without depending on it.
std::optional<QString> signedInUserId(state::Container& container);
// The signed-in user, read once without depending on it; nullptr while there is none.
const User* signedInUser(state::Container& container);
// Whether the session is kept while its profile has not been read yet (the backend could
// not be reached when it was restored), watched by `holder`.
bool watchProfileAwaited(state::Holder& holder);

// The signed-in user and the address of their picture now. The member lists and messages
// others' answers carry name the picture the user had when they were sent, and pictures are
// kept by address: views that show the user's own picture take this one instead, so a new
// picture shows everywhere as soon as it is saved.
struct OwnPicture {
    std::optional<QString> userId;
    std::optional<QString> avatarUrl;
    bool operator==(const OwnPicture&) const = default;

    // `stored` for anyone else; for the signed-in user, the current address.
    std::optional<QString> shownFor(const QString& user, const std::optional<QString>& stored) const
    {
        return userId && user == *userId ? avatarUrl : stored;
    }
};
OwnPicture signedInPicture(state::Container& container);
// Calls `onChange` whenever the signed-in user or their picture changes.
[[nodiscard]] state::Watch watchSignedInPicture(state::Container& container, std::function<void(const OwnPicture&)> onChange);

// A keyed state's builder that empties it again whenever the signed-in user changes:
// nothing one account left in it shows for the next.
template <class T>
T emptyForSignedInUser(state::StateHolder<T>& self, const QString&)
{
    watchSignedInUserId(self);
    return T{};
}

// An asynchronous holder of the signed-in user's data. It rebuilds when the user changes
// and then drops the previous user's data at once, so a second account never sees the
// first one's while its own loads. Without a user the data is `whenSignedOut()` at once;
// while the session waits for its profile the data is loading, not an empty account.
template <class T>
class SignedInAsyncHolder : public state::AsyncHolder<T> {
protected:
    // The user whose data this build loads; none while signed out.
    const std::optional<QString>& userId() const { return _userId; }
    virtual QCoro::Task<T> buildSignedIn() = 0;
    virtual T whenSignedOut() const { return T{}; }

    void build() override
    {
        const std::optional<QString> user = watchSignedInUserId(*this);
        if (!user && watchProfileAwaited(*this)) {
            _userId.reset();
            _built = true;
            this->setState(state::AsyncValue<T>::loading());
            return;
        }
        if (user != _userId || !_built) {
            _userId = user;
            _built = true;
            this->setState(state::AsyncValue<T>::loading());
        }
        state::AsyncHolder<T>::build();
    }

private:
    QCoro::Task<T> buildAsync() final
    {
        if (!_userId) {
            co_return whenSignedOut();
        }
        co_return co_await buildSignedIn();
    }

    std::optional<QString> _userId;
    bool _built = false;
};

} // namespace ostrim
