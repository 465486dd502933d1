#pragma once

#include <memory>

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

    Router* router() const { return _router.get(); }

private:
    void applyTheme();
    void applyReducedMotion();
    void buildRouter();

    state::Container& _container;
    std::unique_ptr<Router> _router;
    state::Watch _themeWatch;
    state::Watch _motionWatch;
    state::Watch _systemWatch;
    ThemeTransition* _themeTransition;
};

} // namespace ostrim
