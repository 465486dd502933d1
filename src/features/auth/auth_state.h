#pragma once

#include <optional>

#include <QString>

#include "shared/models/user.h"

namespace ostrim {

// Whether a user is signed in and who. The states that occur: signed out (false, none),
// signed in (true, the user), signed in with the profile not loaded (true, none). The
// progress and failure of a sign-in live in the holder's loading and error states, so
// isLoading and error stay at their defaults here.
struct AuthState {
    bool isLoggedIn = false;
    std::optional<User> currentUser;
    bool isLoading = false;
    std::optional<QString> error;

    static AuthState signedOut() { return {}; }
    static AuthState signedIn(std::optional<User> user) { return {true, std::move(user), false, std::nullopt}; }

    // "AuthState(isLoggedIn: true, currentUser: User(...), isLoading: false, error: null)"
    QString toString() const;
    bool operator==(const AuthState&) const = default;
};

} // namespace ostrim
