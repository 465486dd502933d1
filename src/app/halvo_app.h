#pragma once

#include <QPointer>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

class Router;
class ThemeTransition;

// The root view: the routed application under the window's theme and motion settings.
class HalvoApp : public QWidget {
    Q_OBJECT
public:
    HalvoApp(state::Container& container, QWidget* parent = nullptr);
    ~HalvoApp() override;

    // The router whose screens are shown (a new one after every sign-in and sign-out).
    Router* router() const;

private:
    void applyTheme();
    void applyReducedMotion();
    void showRouter();

    state::Container& _container;
    state::Watch _routerWatch;
    state::Watch _themeWatch;
    state::Watch _motionWatch;
    state::Watch _systemWatch;
    ThemeTransition* _themeTransition;
};

} // namespace ostrim
