#pragma once

#include "core/router/navigator_key.h"
#include "core/router/router.h"

namespace ostrim {

// The root navigator's key, shared by every router built during the run. The title bar,
// the global shortcuts and the window shell open their dialogs through its current widget
// (nothing happens while it has none).
inline NavigatorKey rootNavigatorKey;

// The router's one redirect for a router built with this sign-in flag: signed out, every
// location but the sign-in ones ("/auth…") goes to "/auth/login"; signed in, the sign-in
// ones go to "/home".
Redirect signInRedirect(bool isLoggedIn);

} // namespace ostrim
