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
    if (QWidget* window = t.window) {
        ignoringFailures([window] {
            window->hide();
            window->deleteLater();
        });
    }
    hardExit();
}

void resetQuitForTests()
{
    quittingFlag = false;
    targets() = Targets{};
}

} // namespace ostrim
