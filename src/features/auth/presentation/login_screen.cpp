/*
 * Builds the sign-in form out of the pieces the shared screen base offers and turns a submit into
 * one login on the session's notifier. The order of the calls in the constructor is the order of
 * the widgets from top to bottom, and the session is watched last, once the fields exist. A submit
 * checks both fields and reaches the notifier only when neither has an error.
 */
#include "features/auth/presentation/login_screen.h"

#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presentation/auth_field_checks.h"
#include "features/auth/presentation/auth_form.h"
#include "shared/widgets/kit_button.h"

namespace ostrim {

using detail::ButtonKind;
using detail::KitButton;

LoginScreen::LoginScreen(state::Container& container, QWidget* parent)
    : AuthScreen(container, QStringLiteral("loginScreen"), parent)
{
    addHeading(QStringLiteral("Welcome back"), QStringLiteral("Sign in to continue to Ostrim"));
    addEmailField();
    addPasswordField();
    hidePasswordsTogether({passwordField()});
    column()->addSpacing(8);

    auto* forgot = new KitButton(QStringLiteral("Forgot password?"), ButtonKind::text, this);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    forgot->setFixedHeight(32);
    column()->addWidget(forgot, 0, Qt::AlignRight);
    column()->addSpacing(16);
    // Captured by address, so the container has to outlive the screen; the connection itself ends
    // with the screen.
    state::Container* c = &_container;
    connect(forgot, &QAbstractButton::clicked, this, [c] { appRouter(*c).go(QStringLiteral("/auth/forgot-password")); });

    addSubmit(QStringLiteral("Sign in"));
    addSwitchLine(QStringLiteral("Don't have an account? "), QStringLiteral("Sign up"), QStringLiteral("signUp"),
                  QStringLiteral("/auth/register"));
    watchSession();
}

void LoginScreen::submit()
{
    AuthNotifier& auth = _container.read(authStateProvider.ref());
    if (auth.state().isLoading()) {
        return;
    }
    const auto emailError = AuthChecks::email(emailField()->text());
    const auto passwordError = AuthChecks::signInPassword(passwordField()->text());
    // Both results are set before the early return, so each field shows its own outcome of this
    // press.
    emailField()->setError(emailError);
    passwordField()->setError(passwordError);
    if (emailError || passwordError) {
        return;
    }
    auth.login(emailField()->text().trimmed(), passwordField()->text());
}

} // namespace ostrim
