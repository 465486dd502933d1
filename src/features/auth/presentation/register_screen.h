#pragma once

#include "features/auth/presentation/auth_screen.h"

namespace ostrim {

// The registration form of "/auth/register". Success signs the new user in (the router
// follows) and asks them, in a toast, to verify their address.
class RegisterScreen : public AuthScreen {
    Q_OBJECT
public:
    explicit RegisterScreen(state::Container& container, QWidget* parent = nullptr);

    AuthField* usernameField() const { return _username; }
    AuthField* confirmationField() const { return _confirmation; }
    void submit() override;

protected:
    bool onSessionChanged(AuthNotifier& auth) override;

private:
    AuthField* _username;
    AuthField* _confirmation;
    // Set by a submit: only this screen's own registration is followed by the welcome
    // toast, not a session restore that happens to finish while the form is open.
    bool _registering = false;
    bool _wasSignedIn = false;
};

} // namespace ostrim
