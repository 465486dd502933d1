#pragma once

#include <exception>

#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

class AuthField;
class AuthNotifier;
namespace detail {
class KitButton;
}

// The sign-in form of "/auth/login". It never navigates after success: the router follows
// the session. A failed sign-in is told in an error toast; the typed values stay.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(state::Container& container, QWidget* parent = nullptr);

    AuthField* emailField() const { return _email; }
    AuthField* passwordField() const { return _password; }
    detail::KitButton* submitButton() const { return _submit; }
    // The button and Enter in the password field: checks, then signs in unless a session
    // change is already under way.
    void submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _onSessionChanged(AuthNotifier& auth);
    void _setPasswordHidden(bool hidden);

    state::Container& _container;
    state::Watch _authWatch;
    AuthField* _email;
    AuthField* _password;
    detail::KitButton* _submit;
    bool _passwordHidden = true;
    bool _focused = false;
    std::exception_ptr _toasted;
};

// Busy rule of the signed-out forms: while the session is loading the button is disabled
// and shows a spinner in place of its label.
void showSessionBusy(detail::KitButton* button, AuthNotifier& auth);

} // namespace ostrim
