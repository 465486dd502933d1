#include "core/startup/first_frame.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace ostrim {

FirstFrameGate& FirstFrameGate::instance()
{
    static FirstFrameGate* gate = new FirstFrameGate; // lives as long as the process
    return *gate;
}

void FirstFrameGate::hold(std::chrono::milliseconds fallback)
{
    _open = false;
    const quint64 hold = ++_holds;
    QTimer::singleShot(fallback, this, [this, hold] {
        if (_holds == hold) {
            release();
        }
    });
}

void FirstFrameGate::release()
{
    if (_open) {
        return;
    }
    _open = true;
    ++_holds;
    Q_EMIT opened();
}

QCoro::Task<> afterFirstFrame()
{
    FirstFrameGate& gate = FirstFrameGate::instance();
    if (!gate.isOpen()) {
        co_await qCoro(&gate, &FirstFrameGate::opened);
    }
}

void afterFirstFrame(QObject* context, std::function<void()> then)
{
    FirstFrameGate& gate = FirstFrameGate::instance();
    if (gate.isOpen()) {
        then();
        return;
    }
    QObject::connect(&gate, &FirstFrameGate::opened, context, std::move(then), Qt::SingleShotConnection);
}

} // namespace ostrim
