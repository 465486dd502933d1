#include "app/quit.h"

#include <QPointer>
#include <QWidget>

#include "core/platform/process_exit.h"

namespace ostrim {

namespace {

bool quittingFlag = false;

struct Targets {
    std::function<void()> flushWindowBounds;
    std::function<void()> destroyTray;
    QPointer<QWidget> window;
};

Targets& targets()
{
    static Targets t;
    return t;
}

template <class F>
void ignoringFailures(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace

bool _quitting() { return quittingFlag; }

void setQuitTargets(QuitTargets t)
{
    targets() = Targets{std::move(t.flushWindowBounds), std::move(t.destroyTray), t.window};
}

void quitOstrim()
{
    quittingFlag = true;
    Targets& t = targets();
    if (t.flushWindowBounds) {
        ignoringFailures(t.flushWindowBounds);
    }
    if (t.destroyTray) {
        ignoringFailures(t.destroyTray);
    }
    // Hidden rather than deleted: the process ends right after, and what owns the window
    // (main's stack) must not find it gone.
    if (QWidget* window = t.window) {
        ignoringFailures([window] { window->hide(); });
    }
    hardExit();
}

void resetQuitForTests()
{
    quittingFlag = false;
    targets() = Targets{};
}

} // namespace ostrim
