#pragma once

#include <QString>

namespace ostrim {

class AuthNotifier;

// The signed-in user's id, or the empty text while nobody is signed in. Holders that load
// one user's data select it, so they rebuild for the next account.
QString signedInUserId(AuthNotifier& auth);

} // namespace ostrim
