#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QTimer;

namespace ostrim {

class AppTray;
class WindowBoundsSaver;

struct AppShellOptions {
    std::chrono::milliseconds updateInterval = std::chrono::hours(1);
    // A focus this long after the last check's start (and no longer) checks again.
    std::chrono::milliseconds focusCheckGap = std::chrono::minutes(30);
    std::chrono::milliseconds boundsDelay{400};
    // The wall clock in milliseconds (a sleep of the machine counts as time gone by).
    std::function<qint64()> now;
    // The tray to set up; the platform's by default.
    std::function<std::unique_ptr<AppTray>()> makeTray;
};

// The window's four layers, outside in: HalvoAppWindow (the top-level window), HalvoAppShell
// (what belongs to the desktop window), HalvoApp (the root view) and AppShell (the frame of
// the signed-in screens).
//
// HalvoAppShell owns what belongs to the desktop window rather than to a screen: the tray icon and what
// the close button does (hide to the tray, or quit), the update checks (after the first
// frame, every hour, and when the window regains focus more than half an hour after the
// last one) and the saving of the window's size. It draws nothing: its child fills it.
class HalvoAppShell : public QWidget {
    Q_OBJECT
public:
    HalvoAppShell(state::Container& container, QWidget* window, QWidget* child, AppShellOptions options = {});
    ~HalvoAppShell() override;

    bool trayReady() const { return _trayReady; }
    AppTray* tray() const { return _tray.get(); }
    WindowBoundsSaver* boundsSaver() const { return _bounds; }
    std::optional<qint64> lastUpdateCheck() const { return _lastUpdateCheck; }

    QCoro::Task<> _checkForUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Sets the tray up, once; the first frame or an earlier close asks for it.
    void _initSystemTray();
    // Once the first frame is on the window: the credential store opens, the tray is set up
    // and the first update check starts.
    void afterFirstFrame();
    void onFocus();
    // True when the close goes ahead.
    bool onCloseRequested();
    qint64 now() const;

    state::Container& _container;
    QPointer<QWidget> _window;
    AppShellOptions _options;
    std::unique_ptr<AppTray> _tray;
    WindowBoundsSaver* _bounds;
    bool _trayReady = false;
    bool _trayTried = false;
    QTimer* _updateTimer;
    std::optional<qint64> _lastUpdateCheck;
    bool _updateDialogOpen = false;
    bool _framed = false;
};

} // namespace ostrim
