/*
 * Sends coroutines through afterFirstFrame() and logs when each one gets past the gate. One test
 * ends a hold by release() or by letting its timeout run out, and the other checks that the
 * timeout of one hold leaves the next alone. The gate is a single shared instance, so each test
 * has to finish with it open.
 */
#include <QTest>

#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/startup/first_frame.h"

using namespace ostrim;
using namespace std::chrono_literals;

namespace {

// QCoro starts the coroutine at the call and lets it run on after the returned task is dropped.
// The name is copied into its frame, but the log must outlive it.
QCoro::Task<> noteWhenPassed(QStringList* log, QString name)
{
    co_await afterFirstFrame();
    log->append(name);
}

} // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensAtTheFrameOrAfterTheFallback_data()
    {
        QTest::addColumn<bool>("frame"); // false: no frame ever comes
        QTest::newRow("the first frame") << true;
        QTest::newRow("a window never shown") << false;
    }
    void opensAtTheFrameOrAfterTheFallback()
    {
        QFETCH(bool, frame);
        FirstFrameGate& gate = FirstFrameGate::instance();
        QStringList log;
        noteWhenPassed(&log, QStringLiteral("open before")); // the gate is open outside the client
        // An hour rules out the timeout in the frame row, so there the opening can come from
        // release() alone.
        gate.hold(frame ? 1h : 50ms);
        noteWhenPassed(&log, QStringLiteral("first"));
        noteWhenPassed(&log, QStringLiteral("second"));
        QCoreApplication::processEvents();
        QCOMPARE(log, QStringList{QStringLiteral("open before")});
        if (frame) {
            gate.release();
        }
        QTRY_COMPARE(log, (QStringList{QStringLiteral("open before"), QStringLiteral("first"), QStringLiteral("second")}));
        QVERIFY(gate.isOpen());
        noteWhenPassed(&log, QStringLiteral("after"));
        QCOMPARE(log.last(), QStringLiteral("after"));
    }

    // A fallback left from an earlier hold does not open a later one early.
    void anEarlierFallbackKeepsOut()
    {
        FirstFrameGate& gate = FirstFrameGate::instance();
        gate.hold(30ms);
        gate.release();
        gate.hold(1h);
        bool due = false;
        QTimer::singleShot(60ms, &gate, [&due] { due = true; }); // after the first hold's fallback
        QTRY_VERIFY(due);
        QVERIFY(!gate.isOpen());
        gate.release();
        QVERIFY(gate.isOpen());
    }
};

QTEST_GUILESS_MAIN(FirstFrameTest)
#include "tst_first_frame.moc"
