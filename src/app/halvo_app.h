#pragma once

#include <QPointer>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

class GlobalShortcuts;
class Router;
class ThemeTransition;
class WindowFrame;

// The window's four layers, outside in: HalvoAppWindow (the top-level window), HalvoAppShell
// (what belongs to the desktop window), HalvoApp (the root view) and AppShell (the frame of
// the signed-in screens).
//
// HalvoApp is the root view: the routed application under the window's theme and motion
// settings, inside the global keys and the title-bar frame.
class HalvoApp : public QWidget {
    Q_OBJECT
public:
    HalvoApp(state::Container& container, QWidget* parent = nullptr);
    ~HalvoApp() override;

    // The router whose screens are shown (a new one after every sign-in and sign-out).
    Router* router() const;
    GlobalShortcuts* shortcuts() const { return _shortcuts; }
    WindowFrame* frame() const { return _frame; }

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
    WindowFrame* _frame;
    GlobalShortcuts* _shortcuts;
};

} // namespace ostrim
