#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include <QTimer>

namespace ostrim::state {

// Combines the asks for one refetch that come close together into a single refetch. A burst
// of events that each mean "the list changed" (thousands of channel_created frames in a few
// milliseconds) would otherwise send one request each and keep the connection busy for
// seconds, when one answer taken after the burst already holds every change. The first ask
// opens a short window; every ask within it joins it; the refetch runs once when it closes,
// so what an ask stands for is never later than the window. An ask after that opens the
// next window.
class RefetchWindow {
public:
    // Long enough to take in a burst that arrives together, short enough not to be seen.
    static constexpr std::chrono::milliseconds kWindow{100};

    explicit RefetchWindow(std::function<void()> refetch, std::chrono::milliseconds window = kWindow)
        : _refetch(std::move(refetch))
    {
        _timer.setSingleShot(true);
        _timer.setInterval(window);
        QObject::connect(&_timer, &QTimer::timeout, [this] { _refetch(); });
    }
    RefetchWindow(const RefetchWindow&) = delete;
    RefetchWindow& operator=(const RefetchWindow&) = delete;

    void ask()
    {
        if (!_timer.isActive()) {
            _timer.start();
        }
    }
    // Forgets an ask still waiting (the holder is built anew and loads by itself).
    void cancel() { _timer.stop(); }
    bool isWaiting() const { return _timer.isActive(); }

private:
    std::function<void()> _refetch;
    QTimer _timer;
};

} // namespace ostrim::state
