#include "features/auth/presentation/login_screen.h"

#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presentation/auth_field_checks.h"
#include "features/auth/presentation/auth_form.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/toast.h"

namespace ostrim {

using detail::ButtonKind;
using detail::KitButton;
using detail::TextLabel;

void showSessionBusy(KitButton* button, AuthNotifier& auth) { button->setBusy(auth.state().isLoading()); }

LoginScreen::LoginScreen(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("loginScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new AuthPage(24, this);
    outer->addWidget(page);
    QVBoxLayout* column = page->column();

    column->addWidget(new HalvoLogo(this));
    column->addSpacing(40);
    auto* title = new TextLabel(QStringLiteral("Welcome back"), TextStyle::titleLarge, nullptr, this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    auto* subtitle = new TextLabel(QStringLiteral("Sign in to continue to Ostrim"), TextStyle::bodyMedium,
                                   &HalvoColors::textSecondary, this);
    subtitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(subtitle);
    column->addSpacing(32);

    _email = new AuthField(QStringLiteral("Email"), QStringLiteral("mail_outline"), this);
    _email->setObjectName(QStringLiteral("email"));
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(_email);
    column->addSpacing(16);
    _password = new AuthField(QStringLiteral("Password"), QStringLiteral("lock_outline"), this);
    _password->setObjectName(QStringLiteral("password"));
    _password->addRevealButton([this] { _setPasswordHidden(!_passwordHidden); });
    _setPasswordHidden(true);
    column->addWidget(_password);
    column->addSpacing(8);

    auto* forgot = new KitButton(QStringLiteral("Forgot password?"), ButtonKind::text, this);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    forgot->setFixedHeight(32);
    column->addWidget(forgot, 0, Qt::AlignRight);
    column->addSpacing(16);

    _submit = new KitButton(QStringLiteral("Sign in"), ButtonKind::filled, this);
    _submit->setObjectName(QStringLiteral("submit"));
    _submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _submit->setFixedHeight(40);
    column->addWidget(_submit);
    column->addSpacing(16);
    auto* signUp = new KitButton(QStringLiteral("Sign up"), ButtonKind::text, this);
    signUp->setObjectName(QStringLiteral("signUp"));
    column->addWidget(authLinkLine(QStringLiteral("Don't have an account? "), signUp));

    connect(_email->edit(), &QLineEdit::returnPressed, this, [this] { _password->edit()->setFocus(Qt::TabFocusReason); });
    connect(_password->edit(), &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(_submit, &QAbstractButton::clicked, this, &LoginScreen::submit);
    state::Container* c = &_container;
    connect(forgot, &QAbstractButton::clicked, this, [c] { appRouter(*c).go(QStringLiteral("/auth/forgot-password")); });
    connect(signUp, &QAbstractButton::clicked, this, [c] { appRouter(*c).go(QStringLiteral("/auth/register")); });

    _authWatch = _container.listen(authStateProvider.ref(), [this](AuthNotifier& auth) { _onSessionChanged(auth); });
    AuthNotifier& auth = _container.read(authStateProvider.ref());
    _toasted = auth.state().errorPtr(); // a failure from before this screen is not this screen's to tell
    showSessionBusy(_submit, auth);
}

void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_focused) {
        _focused = true;
        _email->edit()->setFocus(Qt::OtherFocusReason);
    }
}

void LoginScreen::_setPasswordHidden(bool hidden)
{
    _passwordHidden = hidden;
    _password->setHidden(hidden);
}

void LoginScreen::submit()
{
    AuthNotifier& auth = _container.read(authStateProvider.ref());
    if (auth.state().isLoading()) {
        return;
    }
    const auto emailError = AuthChecks::email(_email->text());
    const auto passwordError = AuthChecks::signInPassword(_password->text());
    _email->setError(emailError);
    _password->setError(passwordError);
    if (emailError || passwordError) {
        return;
    }
    auth.login(_email->text().trimmed(), _password->text());
}

void LoginScreen::_onSessionChanged(AuthNotifier& auth)
{
    showSessionBusy(_submit, auth);
    const auto error = auth.state().errorPtr();
    if (error && error != _toasted && isVisible()) {
        _toasted = error;
        showToast(this, signInFailureText(error), {.kind = ToastKind::error});
    }
}

} // namespace ostrim
