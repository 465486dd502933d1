/*
 * Watches one window and stores its size and maximised state once a run of changes has settled.
 * The event filter restarts a single-shot timer, whose timeout writes through the preferences
 * controller; flush() does a waiting write at once. The comparison is with the values last written
 * here, not with the store, so the first save writes even if the store already holds the same
 * ones.
 */
#include "core/platform/window_bounds.h"

#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QTimer>
#include <QWidget>

#include "core/settings/prefs.h"
#include "core/settings/prefs_controller.h"

namespace ostrim {

WindowBoundsSaver::WindowBoundsSaver(QWidget* window, state::Container& container, std::chrono::milliseconds delay,
                                     QObject* parent)
    : QObject(parent), _window(window), _container(&container), _saveTimer(new QTimer(this))
{
    _saveTimer->setSingleShot(true);
    _saveTimer->setInterval(delay);
    connect(_saveTimer, &QTimer::timeout, this, &WindowBoundsSaver::saveWindowBounds);
    if (window) {
        window->installEventFilter(this);
    }
}

bool WindowBoundsSaver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window) {
        if (event->type() == QEvent::Resize) {
            scheduleSaveWindowBounds();
        } else if (event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // Minimising and full screen send this event too; only a flip of the maximised flag
            // leads to a save.
            if (bool(change->oldState() & Qt::WindowMaximized) != _window->isMaximized()) {
                scheduleSaveWindowBounds();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Starting a running timer begins its wait again: with 400 ms, resizes at 0, 100 and 300 ms give
// one save at 700 ms.
void WindowBoundsSaver::scheduleSaveWindowBounds() { _saveTimer->start(); }

bool WindowBoundsSaver::isPending() const { return _saveTimer->isActive(); }

void WindowBoundsSaver::flush()
{
    if (_saveTimer->isActive()) {
        _saveTimer->stop();
        saveWindowBounds();
    }
}

void WindowBoundsSaver::saveWindowBounds()
{
    if (_saving || !_window || !_container) {
        return;
    }
    _saving = true;
    try {
        const bool maximized = _window->isMaximized();
        std::optional<QSize> size;
        bool unchanged = false;
        if (maximized) {
            unchanged = _lastMaximized == true;
        } else {
            size = _window->size();
            // After a save at 800 by 600, maximising writes the flag alone. Restoring then finds
            // _lastMaximized true, so flag and size are both written although the size is still
            // 800 by 600.
            unchanged = _lastMaximized == false && _lastWidth == size->width() && _lastHeight == size->height();
        }
        if (!unchanged) {
            PrefsController& prefs = _container->read(prefsProvider.ref());
            prefs.set(Prefs::windowMaximized, maximized);
            _lastMaximized = maximized;
            if (size) {
                prefs.setValue(QStringLiteral("window.width"), double(size->width()));
                prefs.setValue(QStringLiteral("window.height"), double(size->height()));
                _lastWidth = size->width();
                _lastHeight = size->height();
            }
        }
    } catch (...) {
        // A store that cannot be written loses this save; the next one tries again.
    }
    _saving = false;
}

} // namespace ostrim
