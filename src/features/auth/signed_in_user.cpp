/*
 * Reduces the session to the few facts other features need: the user's id, their picture, the user
 * itself, and whether the profile is still awaited. Each fact has one reading of the session's
 * state, used both for a single read and for a watch where both are offered.
 */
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

OwnPicture pictureOf(const AuthNotifier& auth)
{
    const AuthState* state = auth.valueOrNull();
    if (!state || !state->isLoggedIn || !state->currentUser) {
        return {};
    }
    return {state->currentUser->id, state->currentUser->avatarUrl};
}

} // namespace

OwnPicture signedInPicture(state::Container& container) { return pictureOf(container.read(authStateProvider.ref())); }

state::Watch watchSignedInPicture(state::Container& container, std::function<void(const OwnPicture&)> onChange)
{
    return container.watchSelect(authStateProvider.ref(), [](AuthNotifier& auth) { return pictureOf(auth); },
                                 std::move(onChange));
}

std::optional<QString> watchSignedInUserId(state::Holder& holder)
{
    return holder.watchSelect(authStateProvider.ref(), [](AuthNotifier& auth) { return userIdOf(auth); });
}

bool watchProfileAwaited(state::Holder& holder)
{
    return holder.watchSelect(authStateProvider.ref(), [](AuthNotifier& auth) {
        // Logged in without a user gives true; signed out or without a value gives false.
        // `userIdOf` returns none for all three, so this is what tells them apart.
        const AuthState* state = auth.valueOrNull();
        return state && state->isLoggedIn && !state->currentUser;
    });
}

std::optional<QString> signedInUserId(state::Container& container)
{
    return userIdOf(container.read(authStateProvider.ref()));
}

const User* signedInUser(state::Container& container)
{
    // The result points into the notifier's own state: use it at once and do not keep it across a
    // session change.
    const AuthState* s = container.read(authStateProvider.ref()).valueOrNull();
    return s && s->isLoggedIn && s->currentUser ? &*s->currentUser : nullptr;
}

} // namespace ostrim
