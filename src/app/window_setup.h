#pragma once

#include <QSize>

class QWidget;

namespace ostrim {

class PreferenceStore;

// What start-up reads from the preference store for the window.
struct WindowStartOptions {
    QSize size{1280, 800};
    bool maximized = false;
};

inline constexpr QSize kMinimumWindowSize{1000, 640};

// The stored size only when both "window.width" and "window.height" are stored.
WindowStartOptions readWindowStartOptions(const PreferenceStore& store);

// The size shrunk to fit the screen's available area: a size saved on a larger monitor
// would otherwise put the window's edges and caption buttons off-screen.
QSize fitToScreen(QSize size, QSize available);

// Brings a full-screen, maximised or minimised window back to normal, then applies the
// size, the minimum size, the black background and the title.
void prepareWindow(QWidget* window, const WindowStartOptions& options);

// Shows, focuses and, when asked, maximises.
void showWindow(QWidget* window, const WindowStartOptions& options);

} // namespace ostrim
