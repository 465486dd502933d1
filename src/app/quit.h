#pragma once

#include <functional>

class QWidget;

namespace ostrim {

class AppTray;

// Set by quitOstrim; a close request then closes the window instead of hiding it.
bool _quitting();

// What quitOstrim ends: the window shell hands in its tray, its window and the flush of a
// pending bounds save (each may be missing).
struct QuitTargets {
    std::function<void()> flushWindowBounds;
    std::function<void()> destroyTray;
    QWidget* window = nullptr;
};
void setQuitTargets(QuitTargets targets);

// The client's real quit (tray menu, the close button with close-to-tray off, the update
// hand-off): a pending bounds save is written first, then the tray and the window go and
// the process ends at once with exit code 0. Failures on the way are ignored.
void quitOstrim();

// For tests: back to not quitting, with no targets.
void resetQuitForTests();

} // namespace ostrim
