/*
 * The id comes only from a loaded, logged-in state that has a user; otherwise it is empty.
 */
#include "features/github/signed_in_user.h"

#include "features/auth/auth_notifier.h"

namespace ostrim {

QString signedInUserId(AuthNotifier& auth)
{
    const AuthState* state = auth.valueOrNull();
    return state && state->isLoggedIn && state->currentUser ? state->currentUser->id : QString();
}

} // namespace ostrim
