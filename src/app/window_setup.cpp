/*
 * Reads the saved window geometry, fits a size to the screen, and prepares and shows the main
 * window.
 */
#include "app/window_setup.h"

#include <cmath>

#include <QPalette>
#include <QWidget>

#include "core/settings/preference_store.h"

namespace ostrim {

WindowStartOptions readWindowStartOptions(const PreferenceStore& store)
{
    WindowStartOptions o;
    const auto w = store.doubleValue(QStringLiteral("window.width"));
    const auto h = store.doubleValue(QStringLiteral("window.height"));
    // A missing, zero or negative side discards both, leaving the default 1280 by 800.
    if (w && h && *w > 0 && *h > 0) {
        o.size = QSize(int(std::lround(*w)), int(std::lround(*h)));
    }
    o.maximized = store.boolValue(QStringLiteral("window.maximized")).value_or(false);
    return o;
}

QSize fitToScreen(QSize size, QSize available)
{
    // Bounding to an empty area would collapse the window, so the size is kept.
    if (available.isEmpty()) {
        return size;
    }
    // Each side is limited separately: 1920x1000 in 1366x1040 becomes 1366x1000.
    return size.boundedTo(available);
}

void prepareWindow(QWidget* window, const WindowStartOptions& options)
{
    Qt::WindowStates st = window->windowState();
    st &= ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
    window->setWindowState(st);
    window->resize(options.size);
    // Qt enlarges a window below its new minimum, so a stored 800x600 ends up as 1000x640.
    window->setMinimumSize(kMinimumWindowSize);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, Qt::black);
    window->setPalette(p);
    window->setAutoFillBackground(true);
    window->setWindowTitle(QStringLiteral("Ostrim"));
}

void showWindow(QWidget* window, const WindowStartOptions& options)
{
    window->show();
    window->activateWindow();
    window->raise();
    if (options.maximized) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
}

} // namespace ostrim
