#include "app/halvo_app_shell.h"

#include <optional>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>

#include "app/quit.h"
#include "core/logging/log_categories.h"
#include "core/platform/frameless_window.h"
#include "core/platform/system_tray.h"
#include "core/platform/window_bounds.h"
#include "core/router/app_router.h"
#include "core/settings/window_behavior_provider.h"
#include "core/startup/first_frame.h"
#include "core/update/installer_launcher_io.h"
#include "core/update/update_checker.h"
#include "features/update/presentation/update_dialog.h"

namespace ostrim {

HalvoAppShell::HalvoAppShell(state::Container& container, QWidget* window, QWidget* child, AppShellOptions options)
    : QWidget(nullptr), _container(container), _window(window), _options(std::move(options)),
      _bounds(new WindowBoundsSaver(window, container, _options.boundsDelay, this)), _updateTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("halvoAppShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
    }
    if (window) {
        window->installEventFilter(this);
    }
    // The update hand-off ends the client the way the tray's quit does.
    container.read(installerHandOffProvider.ref()).update([](InstallerHandOff handOff) {
        handOff.quit = [] { quitOstrim(); };
        return handOff;
    });
    QPointer<WindowBoundsSaver> bounds(_bounds);
    QPointer<HalvoAppShell> self(this);
    setQuitTargets({[bounds] {
                        if (bounds) {
                            bounds->flush();
                        }
                    },
                    [self] {
                        if (self && self->_tray) {
                            self->_tray->destroy();
                        }
                    },
                    window});
    // A normal end (the window closed without a tray) keeps a pending save too.
    connect(qApp, &QCoreApplication::aboutToQuit, _bounds, &WindowBoundsSaver::flush);

    // The tray waits for the first frame (see afterFirstFrame), unless a close asks for it sooner.
    _updateTimer->setInterval(_options.updateInterval);
    connect(_updateTimer, &QTimer::timeout, this, [this] { _checkForUpdate(); });
    _updateTimer->start();
}

HalvoAppShell::~HalvoAppShell()
{
    _bounds->flush();
    if (_window) {
        _window->removeEventFilter(this);
    }
}

qint64 HalvoAppShell::now() const { return _options.now ? _options.now() : QDateTime::currentMSecsSinceEpoch(); }

void HalvoAppShell::_initSystemTray()
{
    if (_trayTried) {
        return;
    }
    _trayTried = true;
    std::optional<QString> failure;
    try {
        _tray = _options.makeTray ? _options.makeTray() : std::make_unique<SystemTray>();
        failure = _tray->init();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        _trayReady = false;
        qCDebug(lcTray).noquote() << "[Tray] init failed, close will quit the app: " + *failure;
        return;
    }
    _trayReady = true;
    QPointer<QWidget> window(_window);
    connect(_tray.get(), &AppTray::showRequested, this, [window] { raiseWindow(window); });
    connect(_tray.get(), &AppTray::quitRequested, this, [] { quitOstrim(); });
}

void HalvoAppShell::paintEvent(QPaintEvent*)
{
    // This paint is part of the first frame; the work below waits until the frame has been
    // flushed to the window, so the user sees the screen before it runs.
    if (!_framed) {
        _framed = true;
        QMetaObject::invokeMethod(this, [this] { afterFirstFrame(); }, Qt::QueuedConnection);
    }
}

void HalvoAppShell::afterFirstFrame()
{
    FirstFrameGate::instance().release();
    _initSystemTray();
    _checkForUpdate();
}

bool HalvoAppShell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            onFocus();
            break;
        case QEvent::Close:
            if (!onCloseRequested()) {
                event->ignore();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HalvoAppShell::onFocus()
{
    const qint64 gap = qint64(_options.focusCheckGap.count());
    if (!_lastUpdateCheck || now() - *_lastUpdateCheck > gap) {
        _checkForUpdate();
    }
}

bool HalvoAppShell::onCloseRequested()
{
    // A close before the first frame has been flushed decides as it would a moment later:
    // with the tray, which is set up now for it.
    if (!_quitting()) {
        _initSystemTray();
    }
    if (_quitting() || !_trayReady) {
        return true;
    }
    // Read at every close from the holder the settings page writes through while the
    // client runs; true while never set.
    if (_container.read(closeToTrayProvider.ref()).current()) {
        // The session, the realtime connection and the notifications go on in the tray.
        _window->hide();
    } else {
        quitOstrim();
    }
    return false;
}

QCoro::Task<> HalvoAppShell::_checkForUpdate()
{
    if (_updateDialogOpen || isUpdateDialogOpen()) {
        co_return;
    }
    _lastUpdateCheck = now();
    QPointer<HalvoAppShell> self(this);
    const UpdateCheckResult result = co_await _container.read(updateCheckerProvider.ref()).check();
    if (!self || !result.offer) {
        co_return;
    }
    // Without a navigator the offer waits for the next check.
    QWidget* context = rootNavigatorKey.currentWidget();
    if (!context || self->_updateDialogOpen) {
        co_return;
    }
    self->_updateDialogOpen = true;
    try {
        co_await showUpdateDialog(context, *result.offer, self->_container);
    } catch (const std::exception& e) {
        qCDebug(lcUpdate).noquote() << "[Update] dialog failed: " + QString::fromUtf8(e.what());
    }
    if (self) {
        self->_updateDialogOpen = false;
    }
}

} // namespace ostrim
