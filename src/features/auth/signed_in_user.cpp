#include "features/auth/signed_in_user.h"

#include "features/auth/auth_notifier.h"

namespace ostrim {

namespace {

std::optional<QString> userIdOf(const AuthNotifier& auth)
{
    const AuthState* state = auth.valueOrNull();
    if (!state || !state->isLoggedIn || !state->currentUser) {
        return std::nullopt;
    }
    return state->currentUser->id;
}

} // namespace

std::optional<QString> watchSignedInUserId(state::Holder& holder)
{
    return holder.watchSelect(authStateProvider.ref(), [](AuthNotifier& auth) { return userIdOf(auth); });
}

std::optional<QString> signedInUserId(state::Container& container)
{
    return userIdOf(container.read(authStateProvider.ref()));
}

} // namespace ostrim
