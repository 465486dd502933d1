#include <QTest>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Collects a process's output lines as they come.
bool waitForLine(QProcess* p, const QByteArray& prefix, int timeoutMs = 10000)
{
    return QTest::qWaitFor(
        [p, prefix] {
            const QByteArray seen = p->property("seen").toByteArray() + p->readAllStandardOutput();
            p->setProperty("seen", seen);
            for (const QByteArray& line : seen.split('\n')) {
                if (line.startsWith(prefix)) {
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

// Starts of the probe program under one user's runtime folder.
struct User {
    QTemporaryDir runtime;
    std::vector<std::unique_ptr<QProcess>> processes;

    QString socketFile() const { return runtime.path() + QStringLiteral("/Ostrim/ostrim.sock"); }
    QString raiseFile() const { return runtime.path() + QStringLiteral("/Ostrim/raise.signal"); }
    QString lockFile() const { return runtime.path() + QStringLiteral("/Ostrim/instance.lock"); }

    QProcess* start(const QStringList& arguments, int raiseWaitMs = 0, int listenDelayMs = 0)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        if (raiseWaitMs > 0) {
            env.insert(QStringLiteral("OSTRIM_TEST_RAISE_WAIT_MS"), QString::number(raiseWaitMs));
        }
        if (listenDelayMs > 0) {
            env.insert(QStringLiteral("OSTRIM_TEST_LISTEN_DELAY_MS"), QString::number(listenDelayMs));
        }
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/instance_probe"), arguments);
        if (!p->waitForStarted()) {
            qFatal("the probe did not start");
        }
        processes.push_back(std::move(p));
        return processes.back().get();
    }
    // A running instance, once it serves the socket.
    QProcess* startFirst(const QString& mode, int listenDelayMs = 0)
    {
        QProcess* p = start({mode}, 0, listenDelayMs);
        if (!waitForLine(p, "first")) {
            qFatal("the first instance did not come up");
        }
        return p;
    }

    ~User()
    {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
};

QByteArray output(QProcess* p) { return p->property("seen").toByteArray() + p->readAllStandardOutput(); }

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The later start writes the raise file, the running one deletes it and raises its
    // window, and the later start ends with exit code 0 before it got anywhere.
    void laterStartRaisesTheRunningOneAndEnds()
    {
        User user;
        QProcess* first = user.startFirst(QStringLiteral("watch"));
        QProcess* second = user.start({QStringLiteral("watch")});
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!output(second).contains("first"));
        QVERIFY(waitForLine(first, "raised"));
        QVERIFY(!QFileInfo::exists(user.raiseFile()));
        QCOMPARE(first->state(), QProcess::Running);
    }

    // A running instance that does not answer the raise request (busy, or not yet
    // watching) still gets the later start's arguments, and that start ends. It holds its
    // lock from the start but may serve the socket only once its window is on screen: a
    // later start in between waits for the socket.
    void unacknowledgedRaiseStillHandsOver_data()
    {
        QTest::addColumn<int>("listenDelayMs");
        QTest::addColumn<int>("raiseWaitMs");
        QTest::newRow("socket served") << 0 << 300;
        QTest::newRow("socket not served yet") << 1500 << 100;
    }
    void unacknowledgedRaiseStillHandsOver()
    {
        QFETCH(int, listenDelayMs);
        QFETCH(int, raiseWaitMs);
        User user;
        QProcess* first = user.startFirst(QStringLiteral("nowatch"), listenDelayMs);
        QProcess* second = user.start({QStringLiteral("nowatch"), QStringLiteral("--from-second")}, raiseWaitMs);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!output(second).contains("first"));
        QVERIFY(waitForLine(first, "args"));
        QVERIFY(output(first).contains("--from-second"));
    }

    // An instance that was killed leaves its socket and its lock file behind; the next start
    // takes over (the system has let go of the lock itself).
    void staleSocketIsTakenOver()
    {
        User user;
        QProcess* first = user.startFirst(QStringLiteral("watch"));
        first->kill();
        QVERIFY(first->waitForFinished());
        QVERIFY(QFileInfo::exists(user.socketFile()));
        QVERIFY(QFileInfo::exists(user.lockFile()));
        QProcess* next = user.start({QStringLiteral("nowatch")}, 300);
        QVERIFY(waitForLine(next, "first"));
        // It serves the socket too: a start after it hands over there.
        QProcess* third = user.start({QStringLiteral("nowatch"), QStringLiteral("--third")}, 100);
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 0);
        QVERIFY(waitForLine(next, "args"));
        QVERIFY(!output(next).contains("no socket"));
    }

    // Two starts at the same moment, on nothing or on a socket a killed client left: one of
    // them becomes the client, the other hands over and ends. Twenty pairs, since a race
    // that both win shows only now and then.
    void simultaneousStartsMakeOneClient_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("nothing there") << false;
        QTest::newRow("a stale socket") << true;
    }
    void simultaneousStartsMakeOneClient()
    {
        QFETCH(bool, stale);
        for (int pair = 0; pair < 20; ++pair) {
            User user;
            if (stale) {
                QProcess* killed = user.startFirst(QStringLiteral("nowatch"));
                killed->kill();
                QVERIFY(killed->waitForFinished());
                QVERIFY(QFileInfo::exists(user.socketFile()));
            }
            // A short raise wait: neither watches, so the later start hands over at once.
            const QStringList mode{QStringLiteral("nowatch")};
            QProcess* a = user.start(mode, 50);
            QProcess* b = user.start(mode, 50);
            // Until one of them has ended, or both have gone on as the client.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const bool ended = a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning;
                    return ended || (waitForLine(a, "first", 0) && waitForLine(b, "first", 0));
                },
                10000));
            QProcess* later = a->state() == QProcess::NotRunning ? a : b;
            QProcess* first = later == a ? b : a;
            QVERIFY2(!waitForLine(later, "first", 0), qPrintable(QStringLiteral("pair %1: both are clients").arg(pair)));
            QCOMPARE(later->exitStatus(), QProcess::NormalExit);
            QCOMPARE(later->exitCode(), 0);
            QVERIFY(waitForLine(first, "first"));
            QVERIFY(waitForLine(first, "args"));
            QCOMPARE(first->state(), QProcess::Running);
        }
    }

    // Another user's running client is not this user's: both run.
    void usersDoNotShareTheGuard()
    {
        User one;
        User two;
        one.startFirst(QStringLiteral("watch"));
        QProcess* other = two.start({QStringLiteral("watch")});
        QVERIFY(waitForLine(other, "first"));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
