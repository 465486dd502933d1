#include "features/auth/presentation/register_screen.h"

#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presentation/auth_field_checks.h"
#include "features/auth/presentation/auth_form.h"
#include "features/auth/presentation/login_screen.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/toast.h"

namespace ostrim {

using detail::ButtonKind;
using detail::KitButton;
using detail::TextLabel;

namespace {
bool signedIn(const AuthNotifier& auth)
{
    const AuthState* v = auth.state().valueOrNull();
    return v && v->isLoggedIn;
}
} // namespace

RegisterScreen::RegisterScreen(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("registerScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new AuthPage(24, this);
    outer->addWidget(page);
    QVBoxLayout* column = page->column();

    column->addWidget(new HalvoLogo(this));
    column->addSpacing(40);
    auto* title = new TextLabel(QStringLiteral("Create your account"), TextStyle::titleLarge, nullptr, this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(32);

    _email = new AuthField(QStringLiteral("Email"), QStringLiteral("mail_outline"), this);
    _email->setObjectName(QStringLiteral("email"));
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(_email);
    column->addSpacing(16);
    _username = new AuthField(QStringLiteral("Username"), QStringLiteral("alternate_email"), this);
    _username->setObjectName(QStringLiteral("username"));
    column->addWidget(_username);
    column->addSpacing(16);
    _password = new AuthField(QStringLiteral("Password"), QStringLiteral("lock_outline"), this);
    _password->setObjectName(QStringLiteral("password"));
    _password->addRevealButton([this] { _setPasswordHidden(!_passwordHidden); });
    column->addWidget(_password);
    column->addSpacing(16);
    _confirmation = new AuthField(QStringLiteral("Confirm password"), QStringLiteral("lock_outline"), this);
    _confirmation->setObjectName(QStringLiteral("confirmation"));
    column->addWidget(_confirmation);
    _setPasswordHidden(true);
    column->addSpacing(24);

    _submit = new KitButton(QStringLiteral("Create account"), ButtonKind::filled, this);
    _submit->setObjectName(QStringLiteral("submit"));
    _submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _submit->setFixedHeight(40);
    column->addWidget(_submit);
    column->addSpacing(16);
    auto* signIn = new KitButton(QStringLiteral("Sign in"), ButtonKind::text, this);
    signIn->setObjectName(QStringLiteral("signIn"));
    column->addWidget(authLinkLine(QStringLiteral("Already have an account? "), signIn));

    auto moveOn = [](AuthField* next) { return [next] { next->edit()->setFocus(Qt::TabFocusReason); }; };
    connect(_email->edit(), &QLineEdit::returnPressed, this, moveOn(_username));
    connect(_username->edit(), &QLineEdit::returnPressed, this, moveOn(_password));
    connect(_password->edit(), &QLineEdit::returnPressed, this, moveOn(_confirmation));
    connect(_confirmation->edit(), &QLineEdit::returnPressed, this, &RegisterScreen::submit);
    connect(_submit, &QAbstractButton::clicked, this, &RegisterScreen::submit);
    state::Container* c = &_container;
    connect(signIn, &QAbstractButton::clicked, this, [c] { appRouter(*c).go(QStringLiteral("/auth/login")); });

    _authWatch = _container.listen(authStateProvider.ref(), [this](AuthNotifier& auth) { _onSessionChanged(auth); });
    AuthNotifier& auth = _container.read(authStateProvider.ref());
    _toasted = auth.state().errorPtr();
    _wasSignedIn = signedIn(auth);
    showSessionBusy(_submit, auth);
}

void RegisterScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_focused) {
        _focused = true;
        _email->edit()->setFocus(Qt::OtherFocusReason);
    }
}

void RegisterScreen::_setPasswordHidden(bool hidden)
{
    _passwordHidden = hidden;
    _password->setHidden(hidden);
    _confirmation->setHidden(hidden);
}

void RegisterScreen::submit()
{
    AuthNotifier& auth = _container.read(authStateProvider.ref());
    if (auth.state().isLoading()) {
        return;
    }
    const auto emailError = AuthChecks::email(_email->text());
    const auto usernameError = AuthChecks::username(_username->text());
    const auto passwordError = AuthChecks::newPassword(_password->text());
    const auto confirmationError = AuthChecks::confirmation(_confirmation->text(), _password->text());
    _email->setError(emailError);
    _username->setError(usernameError);
    _password->setError(passwordError);
    _confirmation->setError(confirmationError);
    if (emailError || usernameError || passwordError || confirmationError) {
        return;
    }
    _registering = true;
    auth.registerAccount(_email->text().trimmed(), _password->text(), _username->text().trimmed());
}

void RegisterScreen::_onSessionChanged(AuthNotifier& auth)
{
    showSessionBusy(_submit, auth);
    const auto& st = auth.state();
    const auto error = st.errorPtr();
    if (error && error != _toasted && isVisible()) {
        _toasted = error;
        _registering = false;
        showToast(this, signInFailureText(error), {.kind = ToastKind::error});
    }
    const bool nowSignedIn = !st.isLoading() && !st.hasError() && signedIn(auth);
    if (nowSignedIn && !_wasSignedIn && _registering && isVisible()) {
        _registering = false;
        showToast(this, QStringLiteral("Check your email to verify your account."),
                  {.duration = std::chrono::seconds(6), .kind = ToastKind::success});
    }
    if (!st.isLoading()) {
        _wasSignedIn = signedIn(auth);
    }
}

} // namespace ostrim
