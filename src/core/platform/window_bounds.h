#pragma once

#include <chrono>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSize>

class QTimer;
class QWidget;

namespace ostrim {

namespace state {
class Container;
}

// Keeps "window.maximized", "window.width" and "window.height" in the preferences: a save
// runs 400 ms after the last resize or maximise event, writes nothing when nothing changed
// since its last write, and never takes the size while the window is maximised (the normal
// size then stays what it was).
class WindowBoundsSaver : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds standardDelay{400};

    WindowBoundsSaver(QWidget* window, state::Container& container,
                      std::chrono::milliseconds delay = standardDelay, QObject* parent = nullptr);

    // (Re)starts the save timer.
    void scheduleSaveWindowBounds();
    void saveWindowBounds();
    // Runs a pending save now (the client is about to end).
    void flush();
    bool isPending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> _window;
    QPointer<state::Container> _container;
    QTimer* _saveTimer;
    bool _saving = false;
    std::optional<bool> _lastMaximized;
    std::optional<int> _lastWidth;
    std::optional<int> _lastHeight;
};

} // namespace ostrim
