/*
 * Builds the one-line text of an AuthState; the four values go into a single arg() call, so a "%1"
 * inside a name or an error is not substituted again.
 */
#include "features/auth/auth_state.h"

namespace ostrim {

namespace {

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QString AuthState::toString() const
{
    return QStringLiteral("AuthState(isLoggedIn: %1, currentUser: %2, isLoading: %3, error: %4)")
        .arg(boolText(isLoggedIn), currentUser ? currentUser->toString() : QStringLiteral("null"), boolText(isLoading),
             error.value_or(QStringLiteral("null")));
}

} // namespace ostrim
