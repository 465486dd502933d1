/*
 * Builds the registration form and follows the session to greet a user who has just registered
 * through it. A submit checks the four fields, marks a registration as pending and hands the
 * values to the session's notifier. The answer comes back through the session watch, where the
 * pending mark and the last settled sign-in state decide whether the toast is due.
 */
#include "features/auth/presentation/register_screen.h"

#include <chrono>

#include <QVBoxLayout>

#include "features/auth/auth_notifier.h"
#include "features/auth/presentation/auth_field_checks.h"
#include "features/auth/presentation/auth_form.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {
bool signedIn(const AuthNotifier& auth)
{
    // A session without a value yet counts as signed out.
    const AuthState* v = auth.state().valueOrNull();
    return v && v->isLoggedIn;
}
} // namespace

RegisterScreen::RegisterScreen(state::Container& container, QWidget* parent)
    : AuthScreen(container, QStringLiteral("registerScreen"), parent)
{
    addHeading(QStringLiteral("Create your account"));
    addEmailField();
    _username = addField(QStringLiteral("Username"), QStringLiteral("alternate_email"), QStringLiteral("username"));
    addPasswordField();
    _confirmation = addField(QStringLiteral("Confirm password"), QStringLiteral("lock_outline"),
                             QStringLiteral("confirmation"));
    hidePasswordsTogether({passwordField(), _confirmation});
    column()->addSpacing(24);
    addSubmit(QStringLiteral("Create account"));
    addSwitchLine(QStringLiteral("Already have an account? "), QStringLiteral("Sign in"), QStringLiteral("signIn"),
                  QStringLiteral("/auth/login"));
    watchSession();
    // The starting point for comparison: a screen opened with a session already signed in does not
    // take it for a new sign-in.
    _wasSignedIn = signedIn(_container.read(authStateProvider.ref()));
}

void RegisterScreen::submit()
{
    AuthNotifier& auth = _container.read(authStateProvider.ref());
    if (auth.state().isLoading()) {
        return;
    }
    const auto emailError = AuthChecks::email(emailField()->text());
    const auto usernameError = AuthChecks::username(_username->text());
    const auto passwordError = AuthChecks::newPassword(passwordField()->text());
    // Compared with the password exactly as typed, which is also how it is sent; only the address
    // and the username are trimmed.
    const auto confirmationError = AuthChecks::confirmation(_confirmation->text(), passwordField()->text());
    emailField()->setError(emailError);
    _username->setError(usernameError);
    passwordField()->setError(passwordError);
    _confirmation->setError(confirmationError);
    if (emailError || usernameError || passwordError || confirmationError) {
        return;
    }
    // Set before the call, so a session change reported from within it already finds the mark.
    _registering = true;
    auth.registerAccount(emailField()->text().trimmed(), passwordField()->text(), _username->text().trimmed());
}

bool RegisterScreen::onSessionChanged(AuthNotifier& auth)
{
    if (AuthScreen::onSessionChanged(auth)) {
        // The pending registration ends here, so a later sign-in from elsewhere brings no toast.
        _registering = false;
    }
    const auto& st = auth.state();
    const bool nowSignedIn = !st.isLoading() && !st.hasError() && signedIn(auth);
    // Signed out, loading, signed in: the loading step leaves `_wasSignedIn` false, so the last
    // step passes here once and clears the mark.
    if (nowSignedIn && !_wasSignedIn && _registering && isVisible()) {
        _registering = false;
        showToast(this, QStringLiteral("Check your email to verify your account."),
                  {.duration = std::chrono::seconds(6), .kind = ToastKind::success});
    }
    // Only settled states are remembered, since a value read while loading may be the previous
    // one.
    if (!st.isLoading()) {
        _wasSignedIn = signedIn(auth);
    }
    return false;
}

} // namespace ostrim
