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

// The registration form of "/auth/register". Success signs the new user in (the router
// follows) and asks them, in a toast, to verify their address.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(state::Container& container, QWidget* parent = nullptr);

    AuthField* emailField() const { return _email; }
    AuthField* usernameField() const { return _username; }
    AuthField* passwordField() const { return _password; }
    AuthField* confirmationField() const { return _confirmation; }
    detail::KitButton* submitButton() const { return _submit; }
    void submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _onSessionChanged(AuthNotifier& auth);
    void _setPasswordHidden(bool hidden);

    state::Container& _container;
    state::Watch _authWatch;
    AuthField* _email;
    AuthField* _username;
    AuthField* _password;
    AuthField* _confirmation;
    detail::KitButton* _submit;
    bool _passwordHidden = true;
    bool _focused = false;
    // Set by a submit: only this screen's own registration is followed by the welcome
    // toast, not a session restore that happens to finish while the form is open.
    bool _registering = false;
    bool _wasSignedIn = false;
    std::exception_ptr _toasted;
};

} // namespace ostrim
