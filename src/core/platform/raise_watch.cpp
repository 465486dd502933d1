/*
 * Polls one file on a timer and turns its appearance into one call of the raise callback. Each
 * tick compares the file's modification time with the last one handled before trying to delete it,
 * and start deals with a leftover before the first tick.
 */
#include "core/platform/raise_watch.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "core/platform/state_folder.h"

namespace ostrim {

bool _clearRaiseSignal(const QString& file)
{
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        return true;
    }
    return QFile::remove(file);
}

namespace {

std::optional<QDateTime> modifiedAt(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        return std::nullopt;
    }
    return info.fileTime(QFileDevice::FileModificationTime);
}

} // namespace

RaiseWatch::RaiseWatch(QString file, std::chrono::milliseconds period, std::function<void()> raise, QObject* parent)
    : QObject(parent), _file(std::move(file)), _raise(std::move(raise)), _timer(new QTimer(this))
{
    _timer->setInterval(period);
    connect(_timer, &QTimer::timeout, this, &RaiseWatch::tick);
}

void RaiseWatch::start()
{
    _timer->stop();
    // A leftover that cannot be deleted must not count as a request either.
    _handled = modifiedAt(_file);
    if (_clearRaiseSignal(_file)) {
        _handled.reset();
    }
    _timer->start();
}

void RaiseWatch::tick()
{
    const std::optional<QDateTime> stamp = modifiedAt(_file);
    if (!stamp) {
        _handled.reset();
        return;
    }
    // An undeletable file stamped 10:00 raises on the first tick and stays quiet on later ones;
    // rewritten at 10:05, it raises again.
    const bool fresh = stamp != _handled;
    _handled = stamp;
    _clearRaiseSignal(_file);
    if (fresh && _raise) {
        _raise();
    }
}

void watchForRaiseRequests(std::function<void()> raise)
{
    static QPointer<RaiseWatch> watch;
    // The old watch goes first, so two never poll at once; the pointer is null if the application
    // already deleted it.
    delete watch.data();
    watch = new RaiseWatch(_raiseFile(), kRaiseWatchPeriod, std::move(raise), QCoreApplication::instance());
    watch->start();
}

} // namespace ostrim
