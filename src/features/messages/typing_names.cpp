/*
 * Keeps one single-shot timer per name beside the published list; hearing a name again restarts
 * its timer, and a timeout takes the name off the list.
 */
#include "features/messages/typing_names.h"

#include <QTimer>

namespace ostrim {

void TypingNames::heard(const QString& name, std::chrono::milliseconds expiry)
{
    if (!_list) {
        return;
    }
    QStringList names = _list->value();
    if (!names.contains(name)) {
        names.append(name);
        _list->set(names);
    }
    // A timer that has fired stays in the map, so a returning name reuses it.
    QTimer*& timer = _timers[name];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, name] {
            if (_list) {
                QStringList now = _list->value();
                now.removeAll(name);
                _list->set(now);
            }
        });
    }
    timer->start(expiry);
}

void TypingNames::stopTimers()
{
    for (auto& [name, timer] : _timers) {
        // Deletion waits for the event loop, so the timer is stopped first.
        timer->stop();
        timer->deleteLater();
    }
    _timers.clear();
}

void TypingNames::clear()
{
    stopTimers();
    if (_list) {
        _list->set({});
    }
}

} // namespace ostrim
