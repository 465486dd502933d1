#pragma once

#include <chrono>
#include <functional>

#include <QObject>

#include <qcoro/qcorotask.h>

namespace ostrim {

// Work the first screen does not need (the credential store, the tray icon) waits until the
// window has put its first frame on screen. Only the client's start-up holds this gate; in
// every other process (tests, tools) it is open from the start.
class FirstFrameGate : public QObject {
    Q_OBJECT
public:
    static FirstFrameGate& instance();

    // Closes the gate until release(), or until `fallback` has passed without a frame (a window
    // that starts hidden or is never exposed must not keep the credential store shut).
    void hold(std::chrono::milliseconds fallback = std::chrono::seconds(1));
    // Opens it; the waiting work resumes from the event loop, in the order it began waiting.
    void release();
    bool isOpen() const { return _open; }

Q_SIGNALS:
    void opened();

private:
    FirstFrameGate() = default;
    bool _open = true;
    quint64 _holds = 0;
};

// Goes on at once when the gate is open, otherwise once it has opened.
QCoro::Task<> afterFirstFrame();
// Runs `then` at once when the gate is open, otherwise once it has opened, unless `context`
// has gone by then.
void afterFirstFrame(QObject* context, std::function<void()> then);

} // namespace ostrim
