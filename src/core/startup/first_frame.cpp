#include "core/startup/first_frame.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ostrim {

namespace {

// Building the first screen frees much of what it allocated (pictures drawn once, parsed
// style, font tables read), but the C library keeps freed memory for later use, and this
// process's resident size with it. Once start-up has settled it is handed back (about 0.2 MB
// on the sign-in screen); what is still in use is untouched.
constexpr std::chrono::milliseconds kSettled{1000};

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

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
    QTimer::singleShot(kSettled, this, returnFreedMemory);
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
