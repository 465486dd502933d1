#pragma once

// The UI thread's heartbeat: a 1 ms timer on it, the largest gap between two of its turns,
// and of that gap the time the thread ran and the time it waited in the run queue for a core
// (the kernel's scheduler statistics; zeros where there are none). The rest of a gap it slept,
// was blocked, or its core was not running at all: in a virtual machine the host takes cores
// away (steal time), which the guest counts neither as run nor as waited. Beside it, over
// the whole heartbeat: the share of the time the UI thread ran (what the work measured costs
// the window) and the share of the machine's core time the host took. So a stall that the
// machine's load makes is told from one of our own.

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <benchmark/benchmark.h>

namespace ostrim::bench {

class UiHeartbeat {
public:
    UiHeartbeat()
    {
        _beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_beat, &QTimer::timeout, [this] { beat(); });
    }
    ~UiHeartbeat()
    {
        if (_schedStat >= 0) {
            ::close(_schedStat);
        }
    }
    UiHeartbeat(const UiHeartbeat&) = delete;
    UiHeartbeat& operator=(const UiHeartbeat&) = delete;
    // On the UI thread: the statistics read are those of the thread that starts.
    void start()
    {
        if (_schedStat < 0) {
            _schedStat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        }
        _clock.start();
        _previous = _clock.nsecsElapsed();
        _previousStat = schedStat();
        _firstStat = _previousStat;
        _firstCores = coreTimes();
        _beat.start(1);
    }
    void stop()
    {
        _beat.stop();
        const SchedStat stat = schedStat();
        const qint64 span = _clock.nsecsElapsed();
        _ranShare = span > 0 ? double(stat.ranNs - _firstStat.ranNs) / double(span) : 0;
        const CoreTimes cores = coreTimes();
        const qint64 total = cores.total - _firstCores.total;
        _stolenShare = total > 0 ? double(cores.stolen - _firstCores.stolen) / double(total) : 0;
    }
    // The heartbeat's own 1 ms period is not a stall.
    double stallMs() const { return std::max(0.0, double(_stall) / 1e6 - 1.0); }
    double stallRanMs() const { return double(_stallStat.ranNs) / 1e6; }
    double stallWaitedMs() const { return double(_stallStat.waitedNs) / 1e6; }
    void report(benchmark::State& state) const
    {
        state.counters["ui_stall_ms"] = stallMs();
        state.counters["ui_stall_ran_ms"] = stallRanMs();
        state.counters["ui_stall_waited_for_core_ms"] = stallWaitedMs();
        state.counters["ui_thread_busy_pct"] = 100 * _ranShare;
        state.counters["host_stole_pct"] = 100 * _stolenShare;
    }

private:
    struct SchedStat {
        qint64 ranNs = 0;
        qint64 waitedNs = 0;
    };
    // Read from one descriptor kept open, a call a beat: opening the file anew each time made
    // the heartbeat itself a few percent of the thread's time.
    SchedStat schedStat()
    {
        if (_schedStat < 0) {
            return {};
        }
        char text[128];
        const ssize_t size = ::pread(_schedStat, text, sizeof text - 1, 0);
        if (size <= 0) {
            return {};
        }
        const QList<QByteArray> fields = QByteArray(text, size).trimmed().split(' ');
        return {fields.value(0).toLongLong(), fields.value(1).toLongLong()};
    }
    // The machine's core time so far and of it what the host took, in clock ticks (the first
    // line of /proc/stat: user, nice, system, idle, iowait, irq, softirq, steal, ...).
    struct CoreTimes {
        qint64 total = 0;
        qint64 stolen = 0;
    };
    static CoreTimes coreTimes()
    {
        QFile file(QStringLiteral("/proc/stat"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        CoreTimes times;
        for (qsizetype i = 1; i < std::min<qsizetype>(fields.size(), 9); ++i) {
            times.total += fields[i].toLongLong();
        }
        times.stolen = fields.value(8).toLongLong();
        return times;
    }
    void beat()
    {
        const qint64 now = _clock.nsecsElapsed();
        const SchedStat stat = schedStat();
        if (now - _previous > _stall) {
            _stall = now - _previous;
            _stallStat = {stat.ranNs - _previousStat.ranNs, stat.waitedNs - _previousStat.waitedNs};
        }
        _previous = now;
        _previousStat = stat;
    }

    QTimer _beat;
    int _schedStat = -1;
    QElapsedTimer _clock;
    qint64 _previous = 0;
    qint64 _stall = 0;
    SchedStat _previousStat;
    SchedStat _stallStat;
    SchedStat _firstStat;
    CoreTimes _firstCores;
    double _ranShare = 0;
    double _stolenShare = 0;
};

} // namespace ostrim::bench
