#pragma once

#include "features/auth/presentation/auth_screen.h"

namespace ostrim {

// The sign-in form of "/auth/login". It never navigates after success: the router follows
// the session. A failed sign-in is told in an error toast; the typed values stay.
class LoginScreen : public AuthScreen {
    Q_OBJECT
public:
    explicit LoginScreen(state::Container& container, QWidget* parent = nullptr);

    void submit() override;
};

} // namespace ostrim
